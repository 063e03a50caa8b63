import { apiBaseUrl, AuthStore, refreshTokens } from "../../account";
import { isDesktopShell, isMobileWeb } from "../../shared/platform";
import { FEEDBACK_TEXTS, type FeedbackType } from "./texts";

export const FEEDBACK_REPORT_PATH = "/api/v1/webhook/reports";
const TITLE_LENGTH = 80;

export type FeedbackInterface = "desktop" | "web-mobile" | "web";

/** The body of a report; its keys go out in this order. */
export interface FeedbackReport {
  report_type: FeedbackType;
  context: string;
  occurred_at: string;
  environment: "PROD";
  application: "orvane";
  interface: FeedbackInterface;
  title?: string;
  professional_id?: string;
  workspace_id?: string;
  email?: string;
}

export interface FeedbackInput {
  type: FeedbackType;
  title: string;
  context: string;
  professionalId?: string | null;
  workspaceId?: string | null;
  email?: string | null;
}

export function feedbackInterface(): FeedbackInterface {
  if (isDesktopShell()) return "desktop";
  return isMobileWeb() ? "web-mobile" : "web";
}

/** The first characters of a text, never cutting a character in two. */
export function feedbackTitle(message: string): string {
  return Array.from(message.trim()).slice(0, TITLE_LENGTH).join("");
}

/** No whitespace, one "@" with text before it, and a dot with text on both sides after it. */
export function hasAddressShape(email: string): boolean {
  return /^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(email);
}

export function buildFeedbackReport(input: FeedbackInput, now = new Date()): FeedbackReport {
  const report: FeedbackReport = {
    report_type: input.type,
    context: input.context.trim(),
    occurred_at: now.toISOString(),
    environment: "PROD",
    application: "orvane",
    interface: feedbackInterface(),
  };
  const title = feedbackTitle(input.title);
  if (title) report.title = title;
  const professionalId = input.professionalId?.trim();
  if (professionalId) report.professional_id = professionalId;
  const workspaceId = input.workspaceId?.trim();
  if (workspaceId) report.workspace_id = workspaceId;
  const email = input.email?.trim();
  if (email && hasAddressShape(email)) report.email = email;
  return report;
}

/** Sends a report as it is, with the credentials held at the moment of the call. */
export function postFeedbackReport(body: string): Promise<Response> {
  const headers: Record<string, string> = { "Content-Type": "application/json" };
  const { accessToken, anonId } = AuthStore.getState();
  if (accessToken) headers.Authorization = `Bearer ${accessToken}`;
  else if (anonId) headers["x-anonymous-session-id"] = anonId;
  return fetch(apiBaseUrl() + FEEDBACK_REPORT_PATH, {
    method: "POST",
    headers,
    body,
    credentials: "include",
  });
}

/**
 * Sends one report. An expired session is renewed once and the same body sent again; any other
 * failure is final (nothing is queued).
 */
export async function sendFeedback(input: FeedbackInput): Promise<void> {
  const body = JSON.stringify(buildFeedbackReport(input));
  const heldToken = AuthStore.getState().accessToken !== null;
  let response = await postFeedbackReport(body);
  if (response.status === 401 && heldToken && (await refreshTokens()) === "refreshed") {
    response = await postFeedbackReport(body);
  }
  if (!response.ok) throw new Error(FEEDBACK_TEXTS.sendFailed(response.status));
}
