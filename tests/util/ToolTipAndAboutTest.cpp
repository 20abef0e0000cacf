// The dialog base's tool tips and the about box's texts.
#include "platform/framework/ResourceTexts.h"
#include "resources/ResourceIds.h"
#include "util/CAboutDlg.h"
#include "util/CToolTipDialog.h"
#include "util/VersionInfo.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

using namespace ResourceIds;

// Runs the dialog until it has initialised and closes it again.
template <class TDialog>
void InitAndClose(TDialog& dialog)
{
    // The zero timer fires once an event loop runs, which happens inside DoModal. It has to be set
    // up first because DoModal returns only after the dialog is closed.
    QTimer::singleShot(0, &dialog, [&] { dialog.reject(); });
    dialog.DoModal();
}

TEST(ToolTipDialogTest, ControlsWithAStringShowItAsToolTipOthersNone)
{
    CToolTipDialog dialog(kCommParmDialog);
    auto* layout = new QVBoxLayout(&dialog);
    auto* group = new QGroupBox(&dialog);
    layout->addWidget(group);
    // Its parent is the group, not the dialog, so tool tips must reach controls at any depth.
    auto* inGroup = new QPushButton(group);
    SetControlId(inGroup, kBaudRateList);
    auto* direct = new QPushButton(&dialog);
    SetControlId(direct, kPortNameList);
    auto* without = new QPushButton(&dialog);
    SetControlId(without, kPreset7E2);
    // The tool tips are set while the dialog initialises, so the ids have to be assigned before
    // this call and the texts checked after it.
    InitAndClose(dialog);
    EXPECT_EQ(inGroup->toolTip().toStdString(), "Choose Baudrate");
    EXPECT_EQ(direct->toolTip().toStdString(), "Choose COM port");
    EXPECT_TRUE(without->toolTip().isEmpty());
    EXPECT_EQ(dialog.GetDialogId(), kCommParmDialog);
}

TEST(AboutDlgTest, ShowsTheVersionTextsAndHidesTheCompany)
{
    CAboutDlg dialog(kAboutKobDialog);
    auto* layout = new QVBoxLayout(&dialog);
    // Only for looking up by id. The dialog is the parent of the labels and deletes them.
    std::map<unsigned, QLabel*> labels;
    for (const unsigned id :
         {kAboutProductName, kAboutProductVersion, kAboutLegalNotice, kAboutCompanyName}) {
        labels[id] = new QLabel(&dialog);
        SetControlId(labels[id], id);
        layout->addWidget(labels[id]);
    }
    // Visibility has to be checked while the dialog is open, because after closing no child counts
    // as visible.
    QTimer::singleShot(0, &dialog, [&] {
        EXPECT_FALSE(labels[kAboutCompanyName]->isVisible());
        EXPECT_TRUE(labels[kAboutProductName]->isVisible());
        dialog.reject();
    });
    dialog.DoModal();
    EXPECT_EQ(labels[kAboutProductName]->text().toStdString(), GetProductName());
    EXPECT_EQ(labels[kAboutProductVersion]->text().toStdString(), GetProductVersion());
    EXPECT_EQ(labels[kAboutProductVersion]->text().left(2).toStdString(), "V ");
    EXPECT_EQ(labels[kAboutLegalNotice]->text().toStdString(), GetLegalNotice());
    // The company label gets its text even though it is hidden.
    EXPECT_EQ(labels[kAboutCompanyName]->text().toStdString(), GetCompanyName());
    EXPECT_FALSE(GetCompanyName().empty());
}

} // namespace
