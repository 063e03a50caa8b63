import { BrowserRouter } from "react-router";
import { setSystemAudioPermissionRequest } from "../../shared/settings";
import { requestSystemAudioPermissionIfNeeded } from "../../system-audio";
import { bootstrap } from "../bootstrap/bootstrap";
import { MainRouter } from "../router/main-router";

/** The main window's page: the router, whose heavy pages load on demand. */
export function mountView(container: HTMLElement): void {
  // The pages where teleconsultation is switched on ask for the computer's sound.
  setSystemAudioPermissionRequest(requestSystemAudioPermissionIfNeeded);
  bootstrap(
    container,
    "main",
    <BrowserRouter>
      <MainRouter />
    </BrowserRouter>,
  );
}
