// What the suites of other folders use of the windows: a fake window system for the widget.
export { setAmbientWidgetWindowSystem } from "./ambient-widget";
export { fakeSystem, fakeWindow, type FakeSystem, type FakeWindow } from "./fake-window";
