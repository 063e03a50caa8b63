// What the X server and the window manager say of the program's windows (xprop, xwininfo).
import { execFileSync } from "node:child_process";

export interface XWindow {
  id: string;
  role: string;
  mapped: boolean;
  /** The client area's upper left corner on the screen. */
  x: number;
  y: number;
  width: number;
  height: number;
  state: string[]; // _NET_WM_STATE atoms
  desktop?: number; // _NET_WM_DESKTOP
}

function run(command: string, args: string[]): string {
  return execFileSync(command, args, { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] });
}

// The windows of process `pid` that carry a role (the shell names each window's role after
// its label).
export function windowsOf(pid: number): Map<string, XWindow> {
  const found = new Map<string, XWindow>();
  let tree: string;
  try {
    tree = run("xwininfo", ["-root", "-tree"]);
  } catch {
    return found; // a window went away during the walk: callers poll again
  }
  // Only a client window has a class (`: ("name" "Class")`); the frames and the web engine's
  // inner windows, most of the tree, need no xprop of their own, which is slow on a busy desktop.
  for (const match of tree.matchAll(/^\s+(0x[0-9a-f]+) .*: \("[^"]*" "[^"]*"\)\s+\d+x\d+/gm)) {
    const id = match[1];
    let props: string;
    try {
      props = run("xprop", [
        "-id",
        id,
        "_NET_WM_PID",
        "WM_WINDOW_ROLE",
        "_NET_WM_STATE",
        "_NET_WM_DESKTOP",
      ]);
    } catch {
      continue; // gone meanwhile
    }
    const windowPid = /_NET_WM_PID\(CARDINAL\) = (\d+)/.exec(props)?.[1];
    const role = /WM_WINDOW_ROLE\(STRING\) = "([^"]*)"/.exec(props)?.[1];
    if (Number(windowPid) !== pid || !role) continue;
    let info: string;
    try {
      info = run("xwininfo", ["-id", id]);
    } catch {
      continue;
    }
    const stateLine = /_NET_WM_STATE\(ATOM\) = (.*)/.exec(props)?.[1] ?? "";
    const desktop = /_NET_WM_DESKTOP\(CARDINAL\) = (\d+)/.exec(props)?.[1];
    found.set(role, {
      id,
      role,
      mapped: /Map State: IsViewable/.test(info),
      x: Number(/Absolute upper-left X:\s+(-?\d+)/.exec(info)?.[1]),
      y: Number(/Absolute upper-left Y:\s+(-?\d+)/.exec(info)?.[1]),
      width: Number(/Width: (\d+)/.exec(info)?.[1]),
      height: Number(/Height: (\d+)/.exec(info)?.[1]),
      state: stateLine
        .split(",")
        .map((s) => s.trim())
        .filter(Boolean),
      desktop: desktop === undefined ? undefined : Number(desktop),
    });
  }
  return found;
}
