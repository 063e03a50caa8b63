// Figures of running processes from /proc: descendants, start time, proportional memory.
import { readdirSync, readFileSync } from "node:fs";

function stat(pid: number): string[] | undefined {
  try {
    const text = readFileSync(`/proc/${pid}/stat`, "utf8");
    // The command name may hold spaces and parentheses: fields start after the last ")".
    return text.slice(text.lastIndexOf(")") + 2).split(" ");
  } catch {
    return undefined;
  }
}

// `pid` and every process below it.
export function processTree(pid: number): number[] {
  const parents = new Map<number, number[]>();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    const fields = stat(Number(entry));
    if (!fields) continue;
    const ppid = Number(fields[1]);
    parents.set(ppid, [...(parents.get(ppid) ?? []), Number(entry)]);
  }
  const out: number[] = [];
  const queue = [pid];
  while (queue.length) {
    const next = queue.shift()!;
    out.push(next);
    queue.push(...(parents.get(next) ?? []));
  }
  return out;
}

// The process's parent; 0 when gone.
export function parentOf(pid: number): number {
  return Number(stat(pid)?.[1] ?? 0);
}

// The process's state letter ("R", "S", "Z" for ended but not yet reaped...); "" when gone.
export function processState(pid: number): string {
  return stat(pid)?.[0] ?? "";
}

// The process's start, in milliseconds since the epoch (the kernel counts in clock ticks of
// 10 ms).
export function startTimeMs(pid: number): number {
  const boot = Number(
    /^btime (\d+)$/m.exec(readFileSync("/proc/stat", "utf8"))![1],
  );
  const ticks = Number(stat(pid)![19]);
  return boot * 1000 + ticks * 10;
}

// A field of the process's memory totals in KiB, or 0 when the process is gone.
function rollupKiB(pid: number, field: string): number {
  try {
    return Number(
      new RegExp(`^${field}:\\s+(\\d+) kB$`, "m").exec(
        readFileSync(`/proc/${pid}/smaps_rollup`, "utf8"),
      )?.[1] ?? 0,
    );
  } catch {
    return 0;
  }
}

// Proportional set size in KiB, or 0 when the process is gone.
export const pssKiB = (pid: number): number => rollupKiB(pid, "Pss");

// Anonymous memory in KiB (the process's own, whichever other processes map the same
// libraries), or 0 when the process is gone.
export const anonymousKiB = (pid: number): number =>
  rollupKiB(pid, "Anonymous");

export function commandName(pid: number): string {
  try {
    return readFileSync(`/proc/${pid}/comm`, "utf8").trim();
  } catch {
    return "?";
  }
}

// CPU time used so far (user and system), in milliseconds (clock ticks of 10 ms); 0 when gone.
export function cpuTimeMs(pid: number): number {
  const fields = stat(pid);
  return fields ? (Number(fields[11]) + Number(fields[12])) * 10 : 0;
}
