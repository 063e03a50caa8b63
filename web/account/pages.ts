// The login's pages, loaded on demand by the router only.
export { LoginPage } from "./hub/login-page";
export { HubAuthPage } from "./hub/hub-auth-page";
export { DesktopAuthPage } from "./hub/desktop-auth-page";
