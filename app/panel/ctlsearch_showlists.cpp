// The show lists' side of the panel: the karaoke queue, the saved singers and the request list,
// their item commands and drag and drop. The panel's frame calls these members; what they show
// comes with the show lists. Until then they load the stores (so that shut-down saves only what
// was loaded), keep their views empty, and the side buttons follow the current tab's selection.
#include <QPushButton>

#include "app/common/picturebutton.h"
#include "app/panel/ctlsearch.h"
#include "app/panel/ctltabstrip.h"
#include "app/shell/mdlapi.h"
#include "app/widgets/enginelistview.h"
#include "app/widgets/plaintextbox.h"
#include "app/widgets/surfacewidget.h"

namespace zel::app {

namespace m = mdlAPI;

void ctlSearch::RefreshQueueView() {}

}  // namespace zel::app
