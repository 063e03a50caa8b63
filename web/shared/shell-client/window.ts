import { invoke } from "./core";
import {
  LogicalPosition,
  LogicalSize,
  PhysicalPosition,
  PhysicalSize,
  type Position,
  type Size,
} from "./dpi";
import { listen, ShellEvent, type EventCallback, type UnlistenFn } from "./event";

export interface Monitor {
  name: string | null;
  size: PhysicalSize;
  position: PhysicalPosition;
  scaleFactor: number;
}

interface RawMonitor {
  name: string | null;
  size: { width: number; height: number };
  position: { x: number; y: number };
  scaleFactor: number;
}

function toMonitor(raw: RawMonitor | null): Monitor | null {
  if (!raw) return null;
  return {
    name: raw.name,
    size: new PhysicalSize(raw.size.width, raw.size.height),
    position: new PhysicalPosition(raw.position.x, raw.position.y),
    scaleFactor: raw.scaleFactor,
  };
}

/** A window's client area on the desktop in logical pixels, and whether it is on the screen. */
export interface WindowFrame {
  label: string;
  x: number;
  y: number;
  width: number;
  height: number;
  visible: boolean;
}

// The windows are fixed: the `view` query parameter of the page tells them apart.
export function currentWindowLabel(): string {
  const view =
    typeof location !== "undefined" ? new URLSearchParams(location.search).get("view") : null;
  return view === "overlay" || view === "ambient-widget" ? view : "main";
}

/** One window of the application, by label. Every call acts on that window. */
export class Window {
  constructor(readonly label: string) {}

  static async getByLabel(label: string): Promise<Window | null> {
    const labels = await invoke<string[]>("plugin:window|get_all_windows");
    return labels.includes(label) ? new Window(label) : null;
  }

  #call<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
    return invoke<T>(`plugin:window|${command}`, { label: this.label, ...args });
  }

  show(): Promise<void> {
    return this.#call("show");
  }
  hide(): Promise<void> {
    return this.#call("hide");
  }
  close(): Promise<void> {
    return this.#call("close");
  }
  setFocus(): Promise<void> {
    return this.#call("set_focus");
  }
  setFocusable(focusable: boolean): Promise<void> {
    return this.#call("set_focusable", { value: focusable });
  }
  setVisibleOnAllWorkspaces(visible: boolean): Promise<void> {
    return this.#call("set_visible_on_all_workspaces", { value: visible });
  }
  /** true lets clicks through to what is below the window. */
  setIgnoreCursorEvents(ignore: boolean): Promise<void> {
    return this.#call("set_ignore_cursor_events", { value: ignore });
  }
  setAlwaysOnTop(onTop: boolean): Promise<void> {
    return this.#call("set_always_on_top", { value: onTop });
  }
  setSize(size: Size): Promise<void> {
    return this.#call("set_size", { value: size.toJSON() });
  }
  setPosition(position: Position): Promise<void> {
    return this.#call("set_position", { value: position.toJSON() });
  }
  async innerSize(): Promise<PhysicalSize> {
    const size = await this.#call<{ width: number; height: number }>("inner_size");
    return new PhysicalSize(size.width, size.height);
  }
  /** The client area's upper left corner (inside the window manager's frame). */
  async innerPosition(): Promise<PhysicalPosition> {
    const position = await this.#call<{ x: number; y: number }>("inner_position");
    return new PhysicalPosition(position.x, position.y);
  }
  async outerPosition(): Promise<PhysicalPosition> {
    const position = await this.#call<{ x: number; y: number }>("outer_position");
    return new PhysicalPosition(position.x, position.y);
  }
  scaleFactor(): Promise<number> {
    return this.#call("scale_factor");
  }
  isFocused(): Promise<boolean> {
    return this.#call("is_focused");
  }
  isVisible(): Promise<boolean> {
    return this.#call("is_visible");
  }
  startDragging(): Promise<void> {
    return this.#call("start_dragging");
  }

  /** The frame as it is now; the event `ShellEvent.WINDOW_FRAME` tells each change. */
  async frame(): Promise<WindowFrame> {
    const [position, size, scale, visible] = await Promise.all([
      this.innerPosition(),
      this.innerSize(),
      this.scaleFactor(),
      this.isVisible(),
    ]);
    const { x, y } = position.toLogical(scale);
    const { width, height } = size.toLogical(scale);
    return { label: this.label, x, y, width, height, visible };
  }

  /** The monitor that holds most of the window; null when none is known. */
  async currentMonitor(): Promise<Monitor | null> {
    return toMonitor(await this.#call<RawMonitor | null>("current_monitor"));
  }

  /** Focus changes of this window: payload true when it gains the focus. */
  onFocusChanged(handler: EventCallback<boolean>): Promise<UnlistenFn> {
    return listen<boolean>(ShellEvent.WINDOW_FOCUS, handler, {
      target: { kind: "Window", label: this.label },
    });
  }
}

/** Every window's frame, each time one moves, resizes, shows or hides. */
export function onWindowFrame(handler: EventCallback<WindowFrame>): Promise<UnlistenFn> {
  return listen<WindowFrame>(ShellEvent.WINDOW_FRAME, handler);
}

export function getCurrentWindow(): Window {
  return new Window(currentWindowLabel());
}

export async function getAllWindows(): Promise<Window[]> {
  const labels = await invoke<string[]>("plugin:window|get_all_windows");
  return labels.map((label) => new Window(label));
}

/** The monitor of the current window. */
export function currentMonitor(): Promise<Monitor | null> {
  return getCurrentWindow().currentMonitor();
}

export { LogicalPosition, LogicalSize, PhysicalPosition, PhysicalSize };
