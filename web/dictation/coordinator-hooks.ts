import { useCallback, useEffect, useRef, useState, useSyncExternalStore } from "react";
import { useNavigate } from "react-router";
import { documentErrorMessage } from "../workspace";
import { toast } from "../shared/ui";
import type { Activity, ActivityMode } from "./activity";
import { OccupancyPromptStore } from "./occupancy-prompt";
import {
  getRecordingCoordinator,
  railTabForMode,
  startFailureText,
  type InAppStartOptions,
  type StartActivityResult,
} from "./recording-coordinator";
import { DICTATION_TEXTS } from "./texts";

export type StartSessionResult = StartActivityResult | { status: "failed" };

/** Starts an in-app activity from a page, one start at a time. */
export function useStartSession(): (
  mode: ActivityMode,
  options?: InAppStartOptions,
) => Promise<StartSessionResult> {
  const navigate = useNavigate();
  const running = useRef(false);
  return useCallback(
    async (mode, options = {}) => {
      if (running.current) return { status: "failed" };
      running.current = true;
      const coordinator = getRecordingCoordinator();
      const railTab = railTabForMode(mode);
      const opened = (result: StartActivityResult) => {
        if (result.status === "started") {
          if (result.documentId && result.documentId !== options.documentId)
            void navigate(`/documents/${result.documentId}`, {
              state: { activityId: result.activityId, railTab, autoStart: railTab },
            });
          return;
        }
        if (result.status === "already-recording") {
          const documentId = coordinator.getActivity(result.activityId)?.documentId;
          if (documentId && documentId !== options.documentId)
            void navigate(`/documents/${documentId}`, {
              state: { activityId: result.activityId, railTab },
            });
          return;
        }
        toast({
          variant: "destructive",
          title: DICTATION_TEXTS.unavailableTitle,
          description: startFailureText(result.status),
        });
      };
      try {
        const result = await coordinator.startInApp(mode, options);
        if (result.status === "occupancy-conflict") {
          OccupancyPromptStore.getState().requestSteal(result.occupant, () => {
            void coordinator
              .startInApp(mode, { ...options, stealOccupancy: true })
              .then(opened, (error: unknown) => failed(error));
          });
        } else opened(result);
        return result;
      } catch (error) {
        failed(error);
        return { status: "failed" };
      } finally {
        running.current = false;
      }

      function failed(error: unknown) {
        void navigate("/documents/new", {
          state: { createError: documentErrorMessage(error), retryMode: mode, railTab },
        });
      }
    },
    [navigate],
  );
}

/** Reads the activity once, then follows its text. */
export function useActivity(
  activityId: string | null | undefined,
  listener?: (activity: Activity) => void,
): Activity | null {
  const [activity, setActivity] = useState<Activity | null>(() =>
    activityId ? getRecordingCoordinator().getActivity(activityId) : null,
  );
  const [followed, setFollowed] = useState(activityId);
  if (followed !== activityId) {
    setFollowed(activityId);
    setActivity(activityId ? getRecordingCoordinator().getActivity(activityId) : null);
  }
  useEffect(() => {
    if (!activityId) return;
    return getRecordingCoordinator().onActivityChange((changed) => {
      if (changed.id !== activityId) return;
      setActivity(changed);
      listener?.(changed);
    });
  }, [activityId, listener]);
  return activity;
}

const subscribeCoordinator = (onChange: () => void) =>
  getRecordingCoordinator().onCoordinatorChange(onChange);

export function useInAppControlsDisabled(): boolean {
  return useSyncExternalStore(subscribeCoordinator, () =>
    getRecordingCoordinator().areInAppControlsDisabled(),
  );
}
