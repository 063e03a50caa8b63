import { BrowserRouter } from "react-router";
import { bootstrap } from "../bootstrap/bootstrap";
import { MainRouter } from "../router/main-router";

/** The main window's page: the router, whose heavy pages load on demand. */
export function mountView(container: HTMLElement): void {
  bootstrap(
    container,
    "main",
    <BrowserRouter>
      <MainRouter />
    </BrowserRouter>,
  );
}
