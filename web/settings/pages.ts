// Loaded on demand by the router.
export { SettingsPage } from "./settings-page";
