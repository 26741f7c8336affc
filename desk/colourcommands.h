// The syntax colouring commands: the selected text of the tracked rich editor
// is run through one language's colourer and the RTF it returns replaces the
// selection.  Any rich editor in rich-text mode with a non-empty selection
// can be coloured; for any other control the commands do nothing.
//
// GUI thread only.
#pragma once

namespace qv {

void PascalSyntaxActionExecute();
void CppSyntaxActionExecute();
void CsSyntaxActionExecute();

}  // namespace qv
