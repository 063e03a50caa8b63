import { BrowserRouter } from "react-router";
import { configureAccountStorage } from "../../account";
import { bootstrap } from "../bootstrap/bootstrap";
import { MainRouter } from "../router/main-router";

/** The main window's page: the router, whose heavy pages load on demand. */
export function mountView(container: HTMLElement): void {
  // The pages where teleconsultation is switched on ask for the computer's sound; loaded after
  // the first paint.
  void import("../../system-audio").then((m) => m.connectSystemAudioPermission());
  // The account's start-up empties and moves the workspace's data; loaded after the first paint.
  configureAccountStorage(() => import("./main-account-stores").then((m) => m.mainAccountStores()));
  bootstrap(
    container,
    "main",
    <BrowserRouter>
      <MainRouter />
    </BrowserRouter>,
  );
}
