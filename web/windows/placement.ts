import type { OverlayPosition } from "../shared/settings";
import type { LogicalSizeValue } from "./overlay-types";
import type { FloatingWindow, ShellInvoke } from "./window-seam";

/** The bands that panels take on each side of the primary monitor, in logical pixels. */
export interface WorkAreaInsets {
  top: number;
  right: number;
  bottom: number;
  left: number;
}

export const DEFAULT_WORK_AREA_INSETS: WorkAreaInsets = Object.freeze({
  top: 0,
  right: 0,
  bottom: 0,
  left: 0,
});

export const WINDOW_MARGIN = 24;

/** A monitor in logical pixels: its origin on the desktop and its size. */
export interface MonitorArea {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface Point {
  x: number;
  y: number;
}

function band(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) && value > 0 ? value : 0;
}

/** The work area's insets from the native side; zeros outside the shell or on any failure. */
export async function getScreenWorkAreaInsets(invoke: ShellInvoke | null): Promise<WorkAreaInsets> {
  if (!invoke) return { ...DEFAULT_WORK_AREA_INSETS };
  try {
    const raw = await invoke<Partial<Record<keyof WorkAreaInsets, unknown>> | null>(
      "screen_work_area_insets",
    );
    const value = raw && typeof raw === "object" ? raw : {};
    return {
      top: band(value.top),
      right: band(value.right),
      bottom: band(value.bottom),
      left: band(value.left),
    };
  } catch (error) {
    console.warn("[orvane:system] screen_work_area_insets KO", error);
    return { ...DEFAULT_WORK_AREA_INSETS };
  }
}

function clamp(value: number, low: number, high: number): number {
  return Math.min(Math.max(value, low), Math.max(low, high));
}

/** One axis: the near edge, the far edge, or the middle of the band between the insets. */
function along(
  side: string,
  nearInset: number,
  farInset: number,
  length: number,
  size: number,
  margin: number,
): number {
  if (side === "left" || side === "top") return nearInset + margin;
  if (side === "right" || side === "bottom") return length - farInset - margin - size;
  return (nearInset + length - farInset - size) / 2;
}

/**
 * Where a window of `size` goes on a monitor of `monitor` (both logical), relative to the
 * monitor's top-left corner.
 */
export function computeAnchoredPosition(
  position: OverlayPosition,
  monitor: LogicalSizeValue,
  size: LogicalSizeValue,
  margin: number,
  insets: WorkAreaInsets,
): Point {
  const [row, column] = position.split("-");
  const x = along(column!, insets.left, insets.right, monitor.width, size.width, margin);
  const y = along(row!, insets.top, insets.bottom, monitor.height, size.height, margin);
  return {
    x: Math.round(clamp(x, 0, monitor.width - size.width)),
    y: Math.round(clamp(y, 0, monitor.height - size.height)),
  };
}

function scaleOf(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) && value > 0 ? value : 1;
}

/**
 * The window's current monitor in logical pixels, origin included: window positions are
 * desktop-wide, so a monitor away from (0, 0) moves the anchored point with it.
 */
export async function currentMonitorLogicalSize(
  window: FloatingWindow,
): Promise<MonitorArea | null> {
  let monitor;
  try {
    monitor = await window.currentMonitor();
  } catch (error) {
    console.warn("[orvane:overlay] currentMonitor KO", error);
    return null;
  }
  if (!monitor) return null;
  const scale = scaleOf(monitor.scaleFactor);
  return {
    x: (monitor.position?.x ?? 0) / scale,
    y: (monitor.position?.y ?? 0) / scale,
    width: monitor.size.width / scale,
    height: monitor.size.height / scale,
  };
}

/** The desktop-wide point for a window anchored at `position` on `monitor`. */
export function anchoredOnMonitor(
  position: OverlayPosition,
  monitor: MonitorArea,
  size: LogicalSizeValue,
  insets: WorkAreaInsets,
): Point {
  const point = computeAnchoredPosition(position, monitor, size, WINDOW_MARGIN, insets);
  return { x: Math.round(monitor.x + point.x), y: Math.round(monitor.y + point.y) };
}
