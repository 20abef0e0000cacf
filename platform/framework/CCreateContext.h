#pragma once
// What a new child frame needs to build its views: the document and the view maker.

#include <functional>

class CDocument;
class CMultiDocTemplate;
class CView;

struct CCreateContext {
    CDocument* m_pCurrentDoc = nullptr;
    CMultiDocTemplate* m_pNewDocTemplate = nullptr;
    std::function<CView*()> m_newView;
};
