// The desktop shell's client library. Load it only inside the desktop application
// (isShellPresent); every module talks to the native side through the injected bridge.
export { isShellPresent } from "./bridge";
export type { Bridge, BridgeEvent } from "./bridge";
export * as core from "./core";
export { invoke, Channel, Resource } from "./core";
export * as event from "./event";
export { listen, once, emit, emitTo, ShellEvent } from "./event";
export type { Event, EventCallback, EventTarget, UnlistenFn } from "./event";
export * as dpi from "./dpi";
export { LogicalPosition, LogicalSize, PhysicalPosition, PhysicalSize } from "./dpi";
export type { Position, Size } from "./dpi";
export * as window from "./window";
export { Window, getCurrentWindow, getAllWindows, currentMonitor, onWindowFrame } from "./window";
export type { Monitor, WindowFrame } from "./window";
export * as webviewWindow from "./webview-window";
export { WebviewWindow, getCurrentWebviewWindow, getAllWebviewWindows } from "./webview-window";
export * as globalShortcut from "./plugins/global-shortcut";
export type { ShortcutEvent, ShortcutState } from "./plugins/global-shortcut";
export * as shell from "./plugins/shell";
export * as store from "./plugins/store";
export { Store, LazyStore } from "./plugins/store";
export * as autostart from "./plugins/autostart";
export * as updater from "./plugins/updater";
export type { DownloadEvent, Update } from "./plugins/updater";
export * as process from "./plugins/process";
