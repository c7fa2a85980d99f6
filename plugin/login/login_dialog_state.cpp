#include "login_dialog_state.h"

LoginDialogState& LoginDialogState::Instance() {
  static LoginDialogState state;
  return state;
}
