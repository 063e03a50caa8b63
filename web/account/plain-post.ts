import { apiBaseUrl } from "./env";
import { withTimeLimit } from "./time-limit";

export const AUTH_CALL_LIMIT_MS = 8_000;

export interface PlainAnswer {
  status: number;
  ok: boolean;
  /** The parsed body; undefined when it is empty or not JSON. */
  json: unknown;
}

/**
 * The requests that do not go through apiFetch (they are what apiFetch relies on): a JSON POST,
 * with the answer read within the time limit when one is given.
 */
export async function plainPost(
  path: string,
  body: unknown,
  options: { limitMs?: number; headers?: Record<string, string>; credentials?: RequestCredentials },
): Promise<PlainAnswer> {
  const call = async (signal?: AbortSignal) => {
    const response = await fetch(apiBaseUrl() + path, {
      method: "POST",
      headers: { "Content-Type": "application/json", ...options.headers },
      body: JSON.stringify(body),
      credentials: options.credentials,
      signal,
    });
    const text = await response.text();
    let json: unknown;
    try {
      json = text ? JSON.parse(text) : undefined;
    } catch {
      json = undefined;
    }
    return { status: response.status, ok: response.ok, json };
  };
  return options.limitMs === undefined ? call() : withTimeLimit(options.limitMs, call);
}

export function nonEmptyText(value: unknown): string | null {
  return typeof value === "string" && value !== "" ? value : null;
}
