import { publishLocalEvent } from "../workspace";
import type { Activity } from "./activity";

export type ActivityEvent =
  | { type: "activity.created"; activity: Activity }
  | { type: "activity.updated"; activity: Activity };

/** To this window's views at once, and through the main window's link to the other devices. */
export function publishActivityEvent(event: ActivityEvent): void {
  publishLocalEvent(event);
}
