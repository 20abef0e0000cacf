// State collection of one command's update handler.
#include "platform/framework/CCmdUI.h"

void CCmdUI::Enable(bool on)
{
    m_bEnabled = on;
    m_bEnableChanged = true;
}

void CCmdUI::SetCheck(int check)
{
    m_check = check;
}

void CCmdUI::SetText(std::string text)
{
    m_text = std::move(text);
}

void CCmdUI::SetTextColor(std::uint32_t colorRef)
{
    m_textColor = colorRef;
}
