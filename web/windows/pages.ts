// The widget's page, loaded on demand by its window's view only: it carries the consultation.
export { AmbientWidgetPage } from "./ambient-widget-page";
