#include "app/mixer/mixerforms.h"

#include "app/mixer/ctlcrossfader.h"
#include "app/mixer/ctlmain.h"
#include "app/mixer/frmoptions.h"
#include "app/shell/frmmain.h"
#include "app/shell/panels.h"

namespace zel::app {

MixerSeams& mixerSeams() {
  static MixerSeams s;
  return s;
}

void registerMixerForms() {
  registerOptionsForm();
  FormFactories& f = formFactories();
  f.mixer = [](QWidget* parent) -> MixerPanel* { return new ctlMain(parent); };
  f.crossFader = [](QWidget* parent) -> CrossFader* {
    auto* x = new ctlCrossFader(parent);
    // The main window hands each side's level to the lines of that side.
    QObject::connect(x, &ctlCrossFader::Scroll, x, [](int32_t left, int32_t right) {
      if (frmMain* main = frmMain::instance()) main->XFader_Scroll(left, right);
    });
    return x;
  };
}

}  // namespace zel::app
