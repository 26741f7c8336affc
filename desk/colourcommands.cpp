/*
 * Replaces the tracked editor's selection with coloured RTF, through one template that each
 * command instantiates with its language's colourer.
 */
#include "desk/colourcommands.h"

#include "desk/editcommands.h"
#include "model/syntaxcolour.h"

namespace qv {

namespace {

// Colourer needs a default constructor and a Colorize that takes the plain text; each call makes a
// new one, so no state carries over.
template <class Colourer>
void ColourSelection() {
  TSectionEditor* e = EditCommands().Current.Editor;
  if (e == nullptr) return;
  const TRichEditState state = e->RichState();
  if (!state.Enabled || state.Plain || !state.HasSelection) return;
  Colourer colourer;
  e->ReplaceSelectionWithRtf(colourer.Colorize(e->SelectedPlainText(), true));
}

}  // namespace

void PascalSyntaxActionExecute() { ColourSelection<PascalSyntaxColor>(); }
void CppSyntaxActionExecute() { ColourSelection<CppSyntaxColor>(); }
void CsSyntaxActionExecute() { ColourSelection<CsSyntaxColor>(); }

}  // namespace qv
