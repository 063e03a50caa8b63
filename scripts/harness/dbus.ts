// The session bus as the program's tray icon speaks on it (StatusNotifierItem and its
// dbusmenu), through gdbus.
import { execFileSync } from "node:child_process";

function gdbus(args: string[]): string {
  return execFileSync("gdbus", ["call", "--session", ...args], {
    encoding: "utf8",
    stdio: ["ignore", "pipe", "pipe"],
  });
}

// The unique bus name of the connection that process `pid` holds.
export function busNameOf(pid: number): string | undefined {
  const names =
    gdbus([
      "--dest",
      "org.freedesktop.DBus",
      "--object-path",
      "/org/freedesktop/DBus",
      "--method",
      "org.freedesktop.DBus.ListNames",
    ]).match(/':\d+\.\d+'/g) ?? [];
  for (const quoted of names) {
    const name = quoted.slice(1, -1);
    try {
      const owner = gdbus([
        "--dest",
        "org.freedesktop.DBus",
        "--object-path",
        "/org/freedesktop/DBus",
        "--method",
        "org.freedesktop.DBus.GetConnectionUnixProcessID",
        name,
      ]);
      if (Number(/uint32 (\d+)/.exec(owner)?.[1]) === pid) return name;
    } catch {
      // gone meanwhile
    }
  }
  return undefined;
}

export interface TrayItem {
  name: string;
  path: string; // the StatusNotifierItem's object path
  properties: Record<string, string>; // string properties as gdbus prints them
}

export function trayItemOf(pid: number): TrayItem | undefined {
  const name = busNameOf(pid);
  if (!name) return undefined;
  const tree = execFileSync(
    "gdbus",
    ["introspect", "--session", "--dest", name, "--object-path", "/", "--recurse"],
    {
      encoding: "utf8",
    },
  );
  const path = /node (\/org\/ayatana\/NotificationItem\/[A-Za-z0-9_]+) \{/.exec(tree)?.[1];
  if (!path) return undefined;
  const all = gdbus([
    "--dest",
    name,
    "--object-path",
    path,
    "--method",
    "org.freedesktop.DBus.Properties.GetAll",
    "org.kde.StatusNotifierItem",
  ]);
  const properties: Record<string, string> = {};
  for (const m of all.matchAll(/'(\w+)': <(?:objectpath )?'([^']*)'>/g)) properties[m[1]] = m[2];
  return { name, path, properties };
}

export interface MenuEntry {
  id: number;
  label: string;
  enabled: boolean;
}

export function menuOf(item: TrayItem): MenuEntry[] {
  const layout = gdbus([
    "--dest",
    item.name,
    "--object-path",
    item.properties.Menu,
    "--method",
    "com.canonical.dbusmenu.GetLayout",
    "--",
    "0",
    "-1",
    "[]",
  ]);
  return [...layout.matchAll(/<\((\d+), \{([^}]*)\}/g)].map((m) => ({
    id: Number(m[1]),
    label: /'label': <'([^']*)'>/.exec(m[2])?.[1] ?? "",
    enabled: !/'enabled': <false>/.test(m[2]),
  }));
}

// What a tray host sends when the user picks a menu entry.
export function clickMenu(item: TrayItem, id: number): void {
  gdbus([
    "--dest",
    item.name,
    "--object-path",
    item.properties.Menu,
    "--method",
    "com.canonical.dbusmenu.Event",
    "--",
    String(id),
    "clicked",
    "<0>",
    "0",
  ]);
}

// What a tray host sends on a middle click of the icon.
export function secondaryActivate(item: TrayItem): void {
  gdbus([
    "--dest",
    item.name,
    "--object-path",
    item.path,
    "--method",
    "org.kde.StatusNotifierItem.SecondaryActivate",
    "--",
    "0",
    "0",
  ]);
}
