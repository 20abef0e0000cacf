#pragma once
// The document of a terminal window until the terminal document takes its place: it only
// counts the characters typed into its views.

#include "platform/framework/CDocument.h"

#include <cstddef>

class CCountDoc : public CDocument {
public:
    CCountDoc();

    std::size_t GetCount() const { return m_count; }
    // Counts characters typed into a view and shows the new count in every view.
    void Record(std::size_t count);

    void DeleteContents() override;
    bool OnNewDocument() override;
    void OnCloseDocument() override;

private:
    std::size_t m_count = 0;
};
