// The terminal frame's two views in a splitter.
#include "shell/CTermWnd.h"

#include "platform/framework/CCreateContext.h"
#include "views/CHexView.h"

#include <QSplitter>

namespace {

constexpr int kTextViewHeight = 300;
constexpr int kHexViewHeight = 100;

} // namespace

bool CTermWnd::OnCreateClient(CCreateContext& context)
{
    auto* splitter = new QSplitter(Qt::Vertical);
    CView* upper = CreateView(context, splitter);
    CCreateContext hexContext = context;
    hexContext.m_newView = [] { return new CHexView; };
    CView* lower = upper ? CreateView(hexContext, splitter) : nullptr;
    if (!lower) {
        delete splitter;
        return false;
    }
    splitter->setSizes({kTextViewHeight, kHexViewHeight});
    setWidget(splitter);
    return true;
}
