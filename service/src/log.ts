import type { LogLevel } from "./config.js";

// Log lines carry operations, statuses and ids of records only: never a token, an anonymous
// session id, audio or transcribed text.
export interface Logger {
  debug(line: string): void;
  info(line: string): void;
  warn(line: string): void;
  error(line: string): void;
}

const ORDER: LogLevel[] = ["debug", "info", "warn", "error"];

export function createLogger(level: LogLevel, write = (line: string) => console.log(line)): Logger {
  const min = ORDER.indexOf(level);
  const at = (l: LogLevel) => (line: string) => {
    if (ORDER.indexOf(l) >= min) write(`[service] ${l === "info" ? "" : `${l}: `}${line}`);
  };
  return { debug: at("debug"), info: at("info"), warn: at("warn"), error: at("error") };
}
