import type { Activity } from "../activity";

export type ActivityEvent =
  | { type: "activity.created"; activity: Activity }
  | { type: "activity.updated"; activity: Activity };

/** The data-synchronisation link: until it lands no other device hears of activities. */
export function publishActivityEvent(_event: ActivityEvent): void {}
