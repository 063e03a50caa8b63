import type { ErrorInfo } from "react";

const MAX_CHAIN = 5;
export const REDACTED_MESSAGE = "[message omis]";

/** The non-empty messages of an error and up to four causes, longest first. */
export function collectErrorMessages(error: unknown): string[] {
  const messages: string[] = [];
  let value = error;
  for (let i = 0; i < MAX_CHAIN && value instanceof Error; i++) {
    if (value.message) messages.push(value.message);
    value = value.cause;
  }
  return messages.sort((a, b) => b.length - a.length);
}

/**
 * The error's stack without the messages of its chain, which may hold dictated text or tokens.
 * The longest go first, so a message that prefixes another leaves no tail behind.
 */
export function redactStack(error: unknown): string | undefined {
  const stack = error instanceof Error ? error.stack : undefined;
  if (!stack) return stack;
  let text = stack;
  for (const message of collectErrorMessages(error)) {
    text = text.split(message).join(REDACTED_MESSAGE);
  }
  return text;
}

/** One console error for a floating view that failed, without the error's message. */
export function logViewError(component: string, error: unknown, info?: ErrorInfo): void {
  const record: Record<string, unknown> = { component };
  if (error instanceof Error) record.name = error.name;
  if (info?.componentStack) record.componentStack = info.componentStack;
  const stack = redactStack(error);
  if (stack !== undefined) record.stack = stack;
  console.error("[orvane:error-boundary]", record);
}
