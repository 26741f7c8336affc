/*
 * Defines the two window pointers, null until other code assigns them.
 */
#include "app/filelistform.h"
#include "app/finddlg.h"

namespace qv {

TFindDlg* FindDlg = nullptr;
TFileListForm* FileListForm = nullptr;

}  // namespace qv
