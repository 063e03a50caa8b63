import type { DictationMode } from "../shared/settings";
import { DELIVERY_TEXTS } from "./texts";

/** What the overlay shows after a delivery into another application. */
export interface DeliveryNotice {
  message: string;
  detail?: string;
}

export function deliveryNotice(
  mode: DictationMode,
  caretInjection: boolean,
): DeliveryNotice | null {
  if (!caretInjection) return null;
  if (mode === "assistant") {
    return { message: DELIVERY_TEXTS.insertedNotice, detail: DELIVERY_TEXTS.assistantNoticeDetail };
  }
  return { message: DELIVERY_TEXTS.insertedNotice };
}
