// The setup program's list box has no drag selection and no row tooltips:
// it leaves mouse moves alone.
#include "controls/XListBox.h"

int XListBox::OnMouseMove(POINT, int) { return 0; }
