/** The computers of the account, as each announces itself to the service. */

export interface MachineRecord {
  /** The computer page's workstation id. */
  id: string;
  name: string;
  os: string;
  version: string;
  /** A listed machine without the field is online. */
  online?: boolean;
}

export const MACHINE_VERSION = "Orvane";

export function osFromUserAgent(userAgent: string): string {
  const ua = userAgent.toLowerCase();
  if (ua.includes("mac os x") || ua.includes("macintosh")) return "macOS";
  if (ua.includes("windows")) return "Windows";
  if (ua.includes("linux")) return "Linux";
  return "Ordinateur";
}

export function machineDisplayName(
  firstName: string | null | undefined,
  userAgent: string,
): string {
  const os = osFromUserAgent(userAgent);
  const base = os === "macOS" ? "MacBook" : os === "Windows" ? "PC Windows" : "Ordinateur";
  const name = firstName?.trim();
  return name ? `${base} de ${name}` : base;
}

export function isMachineOnline(machine: Pick<MachineRecord, "online">): boolean {
  return machine.online !== false;
}

const text = (value: unknown): string => (typeof value === "string" ? value : "");

/** A listed machine; none without an id. */
export function machineFromWire(value: unknown): MachineRecord | null {
  if (typeof value !== "object" || value === null) return null;
  const wire = value as Record<string, unknown>;
  const id = text(wire.id);
  if (!id) return null;
  return {
    id,
    name: text(wire.name) || id,
    os: text(wire.os),
    version: text(wire.version),
    online: wire.online !== false,
  };
}
