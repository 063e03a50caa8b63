export { AmbientWidgetPage, OverlayPage } from "./placeholders";
