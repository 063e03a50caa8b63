import { expect, inject } from "vitest";
import { ApiError } from "../api";
import {
  testControls,
  type HistoryRecordSpec,
  type TestUser,
} from "../../../service/testing/launch";

export type { TestUser };

/**
 * The test controls of the local service, for client suites: accounts with token pairs, faults,
 * delays and the log of what the service received.
 */
export interface LoggedRequest {
  operation: string;
  method: string;
  path: string;
  auth: "bearer" | "anonymous" | "none";
  status: number;
}

const control = (method: string, path: string, body?: unknown) =>
  testControls(inject("serviceUrl"))(method, path, body);

export const testService = {
  url: () => inject("serviceUrl"),
  reset: () => control("POST", "/reset"),
  createUser: (spec: object = {}) => control("POST", "/users", spec) as Promise<TestUser>,
  /** Fails the next `times` calls of the operation with this status and body. */
  fail: (operation: string, status: number, body: unknown = null, times: number | null = 1) =>
    control("POST", "/faults", { operation, status, body, times }),
  delay: (operation: string, delayMs: number, times: number | null = 1) =>
    control("POST", "/delays", { operation, delay_ms: delayMs, times }),
  requests: async (operation?: string) =>
    (
      (await control(
        "GET",
        `/requests${operation ? `?operation=${encodeURIComponent(operation)}` : ""}`,
      )) as { requests: LoggedRequest[] }
    ).requests,
  /** A history record of the user, made `age_s` ago with `audio_s` seconds of kept audio. */
  historyRecord: async (spec: HistoryRecordSpec) =>
    ((await control("POST", "/history-records", spec)) as { id: string }).id,
  anonymousSessions: async () =>
    ((await control("GET", "/anonymous-sessions")) as { sessions: { id: string }[] }).sessions,
  /** The feedback reports kept, oldest first, each with its sender. */
  feedbackReports: async () =>
    (
      (await control("GET", "/feedback-reports")) as {
        reports: { report: Record<string, unknown>; sender: Record<string, unknown> }[];
      }
    ).reports,
};

/** Operations as the service saw them, in order, e.g. ["auth.refresh 200", "auth.me 200"]. */
export async function seenByService(): Promise<string[]> {
  return (await testService.requests()).map((r) => `${r.operation} ${r.status}`);
}

/** The ApiError a call fails with (the test fails when it succeeds or fails otherwise). */
export async function apiFailure(call: Promise<unknown>): Promise<ApiError> {
  const error = await call.then(
    () => undefined,
    (e: unknown) => e,
  );
  expect(error).toBeInstanceOf(ApiError);
  return error as ApiError;
}
