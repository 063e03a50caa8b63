// The controller's way to the windows, over the shell client's Window: tests put a fake
// window system in its place (slow, failing, on any monitor).
import { isDesktopShell } from "../shared/platform";
import type { LogicalSizeValue } from "./overlay-types";

export type ShellInvoke = <T = unknown>(
  command: string,
  args?: Record<string, unknown>,
) => Promise<T>;

export interface MonitorInfo {
  /** Physical pixels. */
  size: { width: number; height: number };
  position: { x: number; y: number };
  scaleFactor: number;
}

/** What the controller does with a floating window; sizes and positions are logical. */
export interface FloatingWindow {
  show(): Promise<void>;
  hide(): Promise<void>;
  setFocusable(focusable: boolean): Promise<void>;
  setVisibleOnAllWorkspaces(visible: boolean): Promise<void>;
  setIgnoreCursorEvents(ignore: boolean): Promise<void>;
  setAlwaysOnTop(onTop: boolean): Promise<void>;
  setFocus(): Promise<void>;
  setSize(size: LogicalSizeValue): Promise<void>;
  setPosition(point: { x: number; y: number }): Promise<void>;
  /** Physical pixels. */
  innerSize(): Promise<{ width: number; height: number }>;
  scaleFactor(): Promise<number>;
  currentMonitor(): Promise<MonitorInfo | null>;
}

export interface WindowSystem {
  /** Null outside the desktop shell: then the controller does nothing. */
  invoke: ShellInvoke | null;
  findWindow(label: string): Promise<FloatingWindow | null>;
  emit(event: string, payload?: unknown): Promise<void>;
}

type Client = typeof import("../shared/shell-client");
let client: Promise<Client> | null = null;

function shellClient(): Promise<Client> {
  client ??= import("../shared/shell-client");
  return client;
}

export function shellWindow(label: string, shell: Client): FloatingWindow {
  const window = new shell.Window(label);
  return {
    show: () => window.show(),
    hide: () => window.hide(),
    setFocusable: (focusable) => window.setFocusable(focusable),
    setVisibleOnAllWorkspaces: (visible) => window.setVisibleOnAllWorkspaces(visible),
    setIgnoreCursorEvents: (ignore) => window.setIgnoreCursorEvents(ignore),
    setAlwaysOnTop: (onTop) => window.setAlwaysOnTop(onTop),
    setFocus: () => window.setFocus(),
    setSize: (size) => window.setSize(new shell.LogicalSize(size.width, size.height)),
    setPosition: (point) => window.setPosition(new shell.LogicalPosition(point.x, point.y)),
    innerSize: () => window.innerSize(),
    scaleFactor: () => window.scaleFactor(),
    currentMonitor: () => window.currentMonitor(),
  };
}

const shellInvoke: ShellInvoke = async (command, args) =>
  (await shellClient()).invoke(command, args ?? {});

/** The desktop shell's windows; inert outside the shell. */
export const shellWindowSystem: WindowSystem = {
  get invoke() {
    return isDesktopShell() ? shellInvoke : null;
  },
  async findWindow(label) {
    const shell = await shellClient();
    const found = await shell.Window.getByLabel(label);
    return found ? shellWindow(found.label, shell) : null;
  },
  async emit(event, payload) {
    await (await shellClient()).emit(event, payload);
  },
};
