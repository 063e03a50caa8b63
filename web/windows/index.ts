export { AmbientWidgetPage } from "./ambient-widget-page";
export { OverlayPage } from "./overlay-page";
