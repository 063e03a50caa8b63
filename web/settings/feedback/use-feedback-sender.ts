import { useCallback, useState } from "react";
import { useAuthStore } from "../../account";
import { feedbackTitle, sendFeedback } from "./send-feedback";
import type { FeedbackType } from "./texts";

/**
 * Sends a message as a report of the given kind with what is known of the user; `sending` holds
 * while it runs. Resolves true on success; a failure is handed to `onFailure`.
 */
export function useFeedbackSender(onFailure: (error: unknown) => void) {
  const user = useAuthStore((s) => s.user);
  const [sending, setSending] = useState(false);
  const send = useCallback(
    async (type: FeedbackType, message: string): Promise<boolean> => {
      const context = message.trim();
      if (!context) return false;
      setSending(true);
      try {
        await sendFeedback({
          type,
          title: feedbackTitle(context),
          context,
          professionalId: user?.professionalId,
          workspaceId: user?.workspaceId,
          email: user?.email,
        });
        return true;
      } catch (error) {
        onFailure(error);
        return false;
      } finally {
        setSending(false);
      }
    },
    [user, onFailure],
  );
  return { send, sending };
}
