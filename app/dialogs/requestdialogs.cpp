/*
 * Fills three slots of formFactories() with lambdas, so callers can open these dialogs without
 * including their classes; the request service slot returns a new window on each call.
 */
#include "app/dialogs/requestdialogs.h"

#include "app/dialogs/frmmessage.h"
#include "app/dialogs/frmnewpic.h"
#include "app/dialogs/frmserver.h"
#include "app/shell/panels.h"

namespace zel::app {

void installRequestDialogs() {
  formFactories().requestService = [](QWidget* owner) -> RequestServiceWindow* { return new frmServer(owner); };
  formFactories().guestMessage = [](int32_t list, int32_t index) { frmMessage::DoReply(list, index); };
  formFactories().newPictures = [](QWidget* owner) { frmNewPic::showFor(owner); };
}

}  // namespace zel::app
