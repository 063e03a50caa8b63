import { useCallback, useEffect, useRef, useState } from "react";
import { useLocation, useNavigate, useParams } from "react-router";
import { ApiError, useAuthStore } from "../../account";
import { AmbientConsultationTab, AudioLevelBars, useAmbientConsultation } from "../../consultation";
import {
  ActivityStore,
  activityTexts,
  DictationStore,
  DocumentDictationDock,
  DocumentToolRail,
  getRecordingCoordinator,
  isBlankText,
  onGeneratedTitle,
  replayRecordIntoDocument,
  requestAutoTitle,
  setOpenDocumentHandle,
  getOpenDocumentHandle,
  summaryOf,
  useActivityStore,
  useAssistantSessionStore,
  useDictationStore,
  useElapsedSeconds,
  useInAppControlsDisabled,
  useOrbState,
  useStartSession,
  LIVE_ACTIVITY_SUMMARY,
  type DictationControlProps,
  type OrbActions,
  type RailTab,
  type Activity,
  type ActivitySummary,
  type ActivityMode,
  type OpenDocumentHandle,
} from "../../dictation";
import { useDictationCommands } from "../../shared/layout-commands";
import { isMobileWeb, REDUCED_MOTION_QUERY, useMediaQuery } from "../../shared/platform";
import { useSettingsStore } from "../../shared/settings";
import { Button, cn, Icon } from "../../shared/ui";
import { DocumentStore } from "../document-store";
import { renderDiffHtml } from "../editor/diff-html";
import { DocumentEditor, type DocumentEditorHandle } from "../editor/document-editor";
import { documentErrorMessage, isDocumentSessionError } from "../errors";
import { createEmptyDocument } from "../hooks";
import type { DocumentRecord } from "../records";
import { documentRepository } from "../repository";
import { isDocumentEmpty, isUntitled, modeToRecordKind, UNTITLED_TITLE } from "../text";
import { DOCUMENT_TEXTS } from "../texts";
import { historyIdOfActivity, linksOfDocument } from "../history/link-store";
import { refreshDocumentLinks } from "../history/links";
import { AnonymousDocumentAlert } from "./anonymous-document-alert";
import { copyDocumentWithNotice } from "./copy-document";
import { DiffConfirmBar } from "./diff-confirm-bar";
import { DocumentSession } from "./document-session";
import { PAGE_TEXTS } from "./texts";

export interface DocumentRouteState {
  from?: "history" | "documents";
  railTab?: "dictation" | "consultation";
  activityId?: string;
  autoStart?: "dictation" | "consultation";
  createError?: string;
  retryMode?: ActivityMode;
}

/** How long the open-document handle waits for the editor's instance (about two seconds). */
const EDITOR_READY_FRAMES = 120;

function routeState(value: unknown): DocumentRouteState {
  return value && typeof value === "object" ? (value as DocumentRouteState) : {};
}

/** Only a document that is gone reads as missing; any other failure says what happened. */
export function documentReadErrorText(error: unknown): string {
  if (error instanceof ApiError && error.status === 404) return PAGE_TEXTS.notFound;
  if (error instanceof Error && error.message === DOCUMENT_TEXTS.notFound)
    return PAGE_TEXTS.notFound;
  return documentErrorMessage(error);
}

const byCreatedAtDescending = (a: ActivitySummary, b: ActivitySummary) =>
  a.createdAt < b.createdAt ? 1 : a.createdAt > b.createdAt ? -1 : 0;

/** The side panel's list: the coordinator's activities of the document, then its stored links. */
export function documentActivities(documentId: string, activities: Activity[]): ActivitySummary[] {
  const summaries: ActivitySummary[] = activities.map((activity) => {
    const live = activity.status !== "stopped";
    const historyRecordId = historyIdOfActivity(activity.id);
    return {
      id: activity.id,
      kind: modeToRecordKind(activity.mode),
      summary: live
        ? LIVE_ACTIVITY_SUMMARY
        : summaryOf(activity.committedText || activity.liveText) || PAGE_TEXTS.dictationSummary,
      createdAt: activity.startedAt,
      status: live ? "live" : "done",
      ...(historyRecordId ? { historyRecordId } : {}),
    };
  });
  const ids = new Set(summaries.map((item) => item.id));
  const historyIds = new Set(summaries.map((item) => item.historyRecordId).filter(Boolean));
  for (const link of linksOfDocument(documentId)) {
    if (historyIds.has(link.historyId) || (link.activityId && ids.has(link.activityId))) continue;
    summaries.push({
      id: link.activityId || link.historyId,
      kind: link.kind || "voice_dictation",
      summary: summaryOf(link.summary || "") || PAGE_TEXTS.dictationSummary,
      createdAt: link.createdAt || "",
      status: "done",
      historyRecordId: link.historyId,
    });
  }
  return summaries.sort(byCreatedAtDescending);
}

/** Adds the fresh entries whose id and history id are both new; the same list when none is. */
export function mergeDocumentActivities(
  current: ActivitySummary[],
  fresh: ActivitySummary[],
): ActivitySummary[] {
  const ids = new Set(current.map((item) => item.id));
  const historyIds = new Set(current.map((item) => item.historyRecordId).filter(Boolean));
  const added = fresh.filter(
    (item) => !ids.has(item.id) && !(item.historyRecordId && historyIds.has(item.historyRecordId)),
  );
  return added.length === 0 ? current : [...current, ...added].sort(byCreatedAtDescending);
}

/** Where the observation is about to be inserted, while it is written. */
function ObservationSkeleton() {
  return (
    <div
      aria-busy="true"
      aria-label={PAGE_TEXTS.insertingObservation}
      className="flex flex-col gap-phi-2 px-phi-4 py-phi-2"
    >
      {["w-2/3", "w-full", "w-5/6"].map((width) => (
        <div key={width} className={cn("h-3 animate-pulse rounded bg-secondary", width)} />
      ))}
    </div>
  );
}

function Skeleton() {
  return (
    <div
      aria-busy="true"
      aria-label={PAGE_TEXTS.loadingLabel}
      className="flex h-full gap-phi-3 p-phi-4"
    >
      <div className="flex-1 animate-pulse rounded-phi-md bg-secondary" />
      <div className="hidden w-72 animate-pulse rounded-phi-md bg-secondary md:block" />
    </div>
  );
}

function ErrorView({ text, onRetry }: { text: string; onRetry: () => void }) {
  const commands = useDictationCommands();
  const session = isDocumentSessionError(text);
  return (
    <div
      role="alert"
      className="flex h-full flex-col items-center justify-center gap-phi-3 p-phi-5 text-center"
    >
      <h2 className="text-phi-3 font-semibold">{PAGE_TEXTS.errorTitle}</h2>
      <p className="max-w-md text-sm text-muted-foreground">{text}</p>
      {session ? (
        <Button onClick={() => commands?.openLogin?.()}>{PAGE_TEXTS.reconnect}</Button>
      ) : (
        <Button onClick={onRetry}>{PAGE_TEXTS.retry}</Button>
      )}
    </div>
  );
}

/** "/documents/new": creates an empty document, then opens it in place of this route. */
function NewDocument() {
  const location = useLocation();
  const navigate = useNavigate();
  const startSession = useStartSession();
  const state = routeState(location.state);
  const [error, setError] = useState<string | null>(state.createError ?? null);
  const create = useCallback(() => {
    createEmptyDocument().then(
      (record) =>
        void navigate(`/documents/${record.id}`, { replace: true, state: location.state }),
      (failure: unknown) => setError(documentErrorMessage(failure)),
    );
  }, [navigate, location.state]);
  const started = useRef(false);
  useEffect(() => {
    if (started.current || state.createError) return;
    started.current = true;
    create();
  }, [create, state.createError]);
  if (error !== null)
    return (
      <ErrorView
        text={error}
        onRetry={() => {
          setError(null);
          if (state.retryMode) {
            void startSession(state.retryMode);
            return;
          }
          const rest = { ...state };
          delete rest.createError;
          void navigate("/documents/new", { replace: true, state: rest });
          create();
        }}
      />
    );
  return <Skeleton />;
}

export function DocumentPage() {
  const { id = "" } = useParams();
  if (id === "new") return <NewDocument />;
  // One page per document: leaving one for another unmounts it, which sends its waiting save.
  return <OpenedDocument key={id} documentId={id} />;
}

function OpenedDocument({ documentId }: { documentId: string }) {
  const navigate = useNavigate();
  const location = useLocation();
  const state = routeState(location.state);
  const commands = useDictationCommands();
  const startSession = useStartSession();
  const consultation = useAmbientConsultation();
  const phone = isMobileWeb();
  const anonymous = useAuthStore((s) => !s.isAuthenticated);
  const alertDismissed = useActivityStore((s) => s.anonymousAlertDismissed);
  const pendingDiffs = useActivityStore((s) => s.pendingDiffs);
  const mode = useSettingsStore((s) => s.mode);
  const dictationStatus = useDictationStore((s) => s.status);
  const partialTranscript = useDictationStore((s) => s.partialTranscript);
  const dictationError = useDictationStore((s) => (s.status === "error" ? s.errorMessage : null));
  const { orbState, level } = useOrbState();
  const inAppDisabled = useInAppControlsDisabled();
  const [railTab, setRailTab] = useState<RailTab>(state.railTab ?? "dictation");
  const structuring = useAssistantSessionStore((s) => s.stage === "structuring");
  const consultationStatus =
    consultation.status === "listening" || consultation.status === "generating"
      ? consultation.status
      : "idle";
  const listeningSeconds = useElapsedSeconds(
    consultation.status === "listening" ? consultation.listeningStartedAt : null,
    1_000,
  );
  // Fixed at the first render: the split view opens once, or not at all.
  const reducedMotion = useMediaQuery(REDUCED_MOTION_QUERY);
  const [splitAnimated] = useState(!reducedMotion);

  const [record, setRecord] = useState<DocumentRecord | null>(null);
  const [title, setTitleState] = useState(UNTITLED_TITLE);
  const [titleTyping, setTitleTyping] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [attempt, setAttempt] = useState(0);
  const entries = useActivityStore((s) => s.activities);
  // A running activity of the document is followed from the start.
  const [followedId, setFollowedId] = useState<string | null>(
    () =>
      state.activityId ??
      getRecordingCoordinator()
        .listByDocument(documentId)
        .find((activity) => activity.status !== "stopped")?.id ??
      null,
  );
  const [editorEmpty, setEditorEmpty] = useState(true);

  const editorRef = useRef<DocumentEditorHandle | null>(null);
  const recordRef = useRef<DocumentRecord | null>(null);
  const titleRef = useRef(title);
  const sessionRef = useRef<DocumentSession | null>(null);
  const followedRef = useRef(followedId);

  const setTitle = useCallback((value: string) => {
    titleRef.current = value;
    setTitleState(value);
  }, []);

  const refreshActivities = useCallback(() => {
    const list = ActivityStore.getState();
    const fresh = documentActivities(
      documentId,
      getRecordingCoordinator().listByDocument(documentId),
    );
    list.setActivities(mergeDocumentActivities(list.activities, fresh));
  }, [documentId]);

  // Opening and leaving the document.
  useEffect(() => {
    let current = true;
    const list = ActivityStore.getState();
    list.resetForDocument();
    const activities = getRecordingCoordinator().listByDocument(documentId);
    list.setActivities(documentActivities(documentId, activities));
    const running = activities.find((activity) => activity.status !== "stopped");
    if (running) list.startLiveActivity(modeToRecordKind(running.mode), running.id);
    refreshDocumentLinks(documentId).then(
      (refreshed) => {
        if (!current || !refreshed) return;
        const store = ActivityStore.getState();
        store.setActivities(
          mergeDocumentActivities(store.activities, documentActivities(documentId, activities)),
        );
      },
      () => undefined,
    );
    documentRepository.get(documentId).then(
      (loaded) => {
        if (!current) return;
        sessionRef.current = new DocumentSession(
          {
            documentId,
            editor: () => editorRef.current,
            record: () => recordRef.current,
            title: () => titleRef.current,
            setTitle,
            setTitleTyping,
            show: (shown) => {
              recordRef.current = shown;
              setRecord(shown);
            },
            update: (id, patch) => documentRepository.update(id, patch),
            reviewing: () => ActivityStore.getState().pendingDiffs !== null,
          },
          loaded,
        );
        DocumentStore.getState().upsertDocument(loaded);
        DocumentStore.getState().setOpenDocumentId(loaded.id);
        recordRef.current = loaded;
        setRecord(loaded);
        setTitle(loaded.title);
        setEditorEmpty(isDocumentEmpty(loaded.htmlContent, loaded.textContent));
      },
      (failure: unknown) => {
        if (current) setError(documentReadErrorText(failure));
      },
    );
    return () => {
      current = false;
      const session = sessionRef.current;
      sessionRef.current = null;
      void session?.dispose();
      const store = DocumentStore.getState();
      if (store.openDocumentId === documentId) store.setOpenDocumentId(null);
    };
  }, [documentId, attempt, setTitle]);

  const loaded = record !== null;

  // A window closed to the tray or a page going away sends the waiting save at once.
  useEffect(() => {
    const hidden = () => {
      if (document.visibilityState === "hidden") void sessionRef.current?.flush();
    };
    const leaving = () => void sessionRef.current?.flush();
    document.addEventListener("visibilitychange", hidden);
    window.addEventListener("pagehide", leaving);
    return () => {
      document.removeEventListener("visibilitychange", hidden);
      window.removeEventListener("pagehide", leaving);
    };
  }, []);

  // Copies of this document written elsewhere.
  useEffect(() => {
    if (!loaded) return;
    return DocumentStore.subscribe((next, previous) => {
      const copy = next.documents.find((doc) => doc.id === documentId);
      if (!copy || copy === previous.documents.find((doc) => doc.id === documentId)) return;
      sessionRef.current?.applyCopy(copy);
    });
  }, [loaded, documentId]);

  // Generated titles.
  useEffect(() => {
    if (!loaded) return;
    return onGeneratedTitle((event) => {
      if (event.documentId !== documentId) return;
      const shown = event.document ?? recordRef.current;
      if (!shown) return;
      if (event.document) DocumentStore.getState().upsertDocument(event.document);
      sessionRef.current?.revealTitle(shown, event.title);
    });
  }, [loaded, documentId]);

  const plainText = useCallback(
    () => editorRef.current?.getPlainText() ?? recordRef.current?.textContent ?? "",
    [],
  );

  // The handle through which dictations, the assistant and consultations reach this document.
  useEffect(() => {
    if (!loaded) return;
    const autoTitle = (body: string, phase: "append" | "fill") =>
      requestAutoTitle({ documentId, title: titleRef.current, bodyText: body, phase });
    // The generated title comes back as a newer copy of the record, which replaces the editor's
    // content and drops a waiting save: a text that fills the document is saved first.
    const saveBeforeTitle = () => {
      sessionRef.current?.scheduleAutosave();
      void sessionRef.current?.flush();
    };
    const handle: OpenDocumentHandle = {
      documentId,
      isEmpty: () => {
        const editor = editorRef.current;
        if (editor?.getEditor()) return isBlankText(editor.getPlainText());
        const shown = recordRef.current;
        return shown ? isDocumentEmpty(shown.htmlContent, shown.textContent) : true;
      },
      getPlainText: plainText,
      append: (text) => {
        editorRef.current?.append(text);
        sessionRef.current?.scheduleAutosave();
        autoTitle(plainText(), "append");
      },
      fill: (text) => {
        editorRef.current?.applyPlainText(text);
        saveBeforeTitle();
        autoTitle(text, "fill");
      },
      insertAtCaret: (text) => {
        editorRef.current?.insertAtCaret(text);
        sessionRef.current?.scheduleAutosave();
      },
      setLivePartial: (text) => editorRef.current?.setLivePartial(text),
      proposeDiffs: (edits, instruction) =>
        ActivityStore.getState().setPendingDiffs({
          instruction,
          edits,
          baselineText: plainText(),
        }),
      insertObservation: (text) => {
        const editor = editorRef.current;
        if (!editor) return;
        if (isBlankText(editor.getPlainText())) {
          editor.applyPlainText(text);
          saveBeforeTitle();
          autoTitle(text, "fill");
        } else {
          editor.insertAtCaret(text);
          sessionRef.current?.scheduleAutosave();
        }
      },
      startLiveActivity: (kind, id) => ActivityStore.getState().startLiveActivity(kind, id),
      completeLiveActivity: (summary, historyRecordId) =>
        ActivityStore.getState().completeLiveActivity(summary, historyRecordId ?? undefined),
      failLiveActivity: (message) => ActivityStore.getState().failLiveActivity(message),
    };
    // The editor's instance comes after its first render: a text handed over before then (an
    // observation waiting for this new document) would be dropped, so register once it is there.
    let frame = 0;
    let frames = 0;
    const register = () => {
      if (!editorRef.current?.getEditor() && ++frames < EDITOR_READY_FRAMES) {
        frame = requestAnimationFrame(register);
        return;
      }
      setOpenDocumentHandle(handle);
    };
    register();
    return () => {
      cancelAnimationFrame(frame);
      if (getOpenDocumentHandle() === handle) setOpenDocumentHandle(null);
    };
  }, [loaded, documentId, plainText]);

  // The live text of the document's running activity.
  const followActivity = useCallback((activity: Activity) => {
    const editor = editorRef.current;
    if (!editor?.getEditor()) return;
    if (ActivityStore.getState().pendingDiffs) {
      editor.setLivePartial(null);
      return;
    }
    if (
      (activity.mode === "assistant" || activity.mode === "consultation") &&
      !isBlankText(editor.getPlainText())
    ) {
      editor.setLivePartial(null);
      return;
    }
    const { committed, live } = activityTexts(activity);
    if (committed !== live) {
      editor.applyPlainText(committed);
      const partial =
        committed && live.startsWith(committed)
          ? live.slice(committed.length).trim()
          : activity.liveText;
      editor.setLivePartial(partial || null);
      return;
    }
    editor.setLivePartial(null);
    if (live) editor.applyPlainText(live);
  }, []);

  useEffect(() => {
    if (!loaded) return;
    const coordinator = getRecordingCoordinator();
    const initial = followedRef.current ? coordinator.getActivity(followedRef.current) : null;
    if (initial && initial.status !== "stopped") followActivity(initial);
    const stopActivities = coordinator.onActivityChange((activity) => {
      if (activity.documentId !== documentId && activity.id !== followedRef.current) return;
      if (activity.status !== "stopped" && activity.id !== followedRef.current) {
        // A dictation started elsewhere (the window's key, the tray) into this document.
        followedRef.current = activity.id;
        setFollowedId(activity.id);
      }
      if (activity.id === followedRef.current) followActivity(activity);
      refreshActivities();
    });
    const stopCoordinator = coordinator.onCoordinatorChange(refreshActivities);
    return () => {
      stopActivities();
      stopCoordinator();
    };
  }, [loaded, documentId, followActivity, refreshActivities]);

  // The round button: a running dictation stops; otherwise one starts for this document and
  // then goes on through the given step (the toggle, or the push-to-talk press).
  const startHere = useCallback(
    async (then: () => void) => {
      if (DictationStore.getState().status === "recording") return then();
      if (inAppDisabled || !recordRef.current) return;
      const assistant = mode === "assistant";
      const result = await startSession(assistant ? "assistant" : "dictation", {
        documentId,
        seedText: assistant ? "" : plainText(),
      });
      if (result.status === "started") {
        followedRef.current = result.activityId;
        setFollowedId(result.activityId);
        ActivityStore.getState().startLiveActivity(
          assistant ? "assistant" : "voice_dictation",
          result.activityId,
        );
        then();
      } else if (result.status === "already-recording") then();
    },
    [inAppDisabled, mode, startSession, documentId, plainText],
  );
  const pushToTalk = commands?.unifiedPushToTalk;
  const orb: OrbActions = {
    onClick: () => void startHere(() => commands?.toggle?.()),
    ...(pushToTalk
      ? {
          onPressStart: () => void startHere(() => pushToTalk.press()),
          onPressEnd: () => pushToTalk.release(),
          onPressCancel: () => pushToTalk.cancel(),
        }
      : {}),
  };

  // Without a followed activity, a consultation running (started from the widget or a shortcut)
  // is the list's live item.
  useEffect(() => {
    if (!loaded || followedId || consultationStatus === "idle") return;
    const list = ActivityStore.getState();
    if (!list.liveActivityId) list.startLiveActivity("ambient_transcription");
  }, [loaded, followedId, consultationStatus]);

  // Without a followed activity, the dictation's partial transcript is the live partial.
  useEffect(() => {
    if (!loaded || followedId) return;
    const editor = editorRef.current;
    if (!editor?.getEditor()) return;
    const busy = dictationStatus === "recording" || dictationStatus === "processing";
    editor.setLivePartial(busy && mode !== "assistant" ? partialTranscript || null : null);
  }, [loaded, followedId, dictationStatus, partialTranscript, mode]);

  // The route's automatic start, once the document is there.
  const autoStarted = useRef(false);
  useEffect(() => {
    if (!loaded || autoStarted.current || !state.autoStart) return;
    autoStarted.current = true;
    const consultation = state.autoStart === "consultation";
    if (state.activityId) {
      ActivityStore.getState().startLiveActivity(
        consultation
          ? "ambient_transcription"
          : mode === "assistant"
            ? "assistant"
            : "voice_dictation",
        state.activityId,
      );
    }
    const rest = { ...state };
    delete rest.autoStart;
    void navigate(location.pathname, { replace: true, state: rest });
    if (consultation) commands?.ambient?.toggle();
    else commands?.toggle?.();
  }, [loaded, state, mode, navigate, location.pathname, commands]);

  // The document as it was before the review, and as the review showed it: a rejection that
  // finds the review untouched puts the document back exactly (its paragraphs and marks too).
  const reviewRef = useRef<{ before: string; shown: string } | null>(null);

  // Proposed edits, shown in the editor until accepted or rejected.
  useEffect(() => {
    if (!pendingDiffs) return;
    let frames = 0;
    let request = 0;
    const show = () => {
      const editor = editorRef.current;
      if (editor?.getEditor()) {
        const before = reviewRef.current?.before ?? editor.getHtml();
        editor.applyHtml(renderDiffHtml(pendingDiffs.baselineText, pendingDiffs.edits));
        reviewRef.current = { before, shown: editor.getHtml() };
        return;
      }
      if (++frames < 60) request = requestAnimationFrame(show);
    };
    show();
    return () => cancelAnimationFrame(request);
  }, [pendingDiffs]);

  const settleDiffs = (accept: boolean) => {
    const editor = editorRef.current;
    if (!editor) return;
    const review = reviewRef.current;
    reviewRef.current = null;
    if (accept) editor.commitDiffs();
    else if (review && editor.getHtml() === review.shown) editor.applyHtml(review.before);
    else editor.rejectDiffs();
    ActivityStore.getState().setPendingDiffs(null);
    sessionRef.current?.scheduleAutosave({
      html: editor.getHtml(),
      text: editor.getPlainText(),
    });
  };

  const copyDocument = async () => {
    const editor = editorRef.current;
    const html = editor?.getHtml() ?? record?.htmlContent ?? "";
    const text = editor?.getPlainText() ?? record?.textContent ?? "";
    if (isBlankText(text)) return;
    await copyDocumentWithNotice(html, text);
  };

  const onEditorChange = useCallback((html: string, text: string) => {
    setEditorEmpty(isBlankText(text));
    sessionRef.current?.editorChanged(html, text);
  }, []);

  if (error !== null)
    return (
      <ErrorView
        text={error}
        onRetry={() => {
          setError(null);
          setAttempt((n) => n + 1);
        }}
      />
    );
  if (!record) return <Skeleton />;

  const untitled = isUntitled(title);
  const dictationBusy = dictationStatus === "recording" || dictationStatus === "processing";
  // Follows the consultation's activity here, then listens; nothing while one runs.
  const startConsultation = () => {
    if (consultationStatus !== "idle") return;
    if (!recordRef.current) {
      void consultation.start();
      return;
    }
    void startSession("consultation", { documentId, seedText: "" }).then((result) => {
      const here = result.status === "started" && (result.documentId ?? documentId) === documentId;
      if (!here && result.status !== "already-recording") return;
      if (result.activityId) {
        followedRef.current = result.activityId;
        setFollowedId(result.activityId);
        ActivityStore.getState().startLiveActivity("ambient_transcription", result.activityId);
      }
      void consultation.start();
    });
  };
  const dictationControls: DictationControlProps = {
    mode,
    onSwitchMode: () => commands?.switchMode?.("ui"),
    modeLocked: dictationBusy,
    orbState,
    level,
    orb,
    orbDisabled: inAppDisabled,
  };
  const back =
    state.from === "history" ? "/history" : state.from === "documents" ? "/documents" : "/";
  const placeholder =
    state.railTab === "consultation"
      ? PAGE_TEXTS.consultationPlaceholder
      : mode === "assistant"
        ? PAGE_TEXTS.assistantPlaceholder
        : undefined;
  const titleField = (
    <label className="mb-phi-4 block">
      <span className="sr-only">{PAGE_TEXTS.titleLabel}</span>
      <input
        value={untitled && !titleTyping ? "" : title}
        placeholder={UNTITLED_TITLE}
        onChange={(event) => sessionRef.current?.titleTyped(event.target.value)}
        className={cn(
          "w-full bg-transparent text-phi-4 font-semibold outline-none",
          untitled && "opacity-70",
        )}
      />
    </label>
  );

  return (
    <div className="flex h-full flex-col">
      <div className="flex shrink-0 items-center gap-phi-2 border-b border-border px-phi-3 py-1">
        <Button variant="ghost" size="sm" onClick={() => void navigate(back)}>
          <Icon icon="fa-solid fa-arrow-left" className="mr-phi-2" />
          {PAGE_TEXTS.back}
        </Button>
        <div className="flex-1" />
        <Button
          variant="outline"
          size="sm"
          disabled={editorEmpty}
          title={editorEmpty ? PAGE_TEXTS.copyEmptyHint : undefined}
          onClick={() => void copyDocument()}
        >
          <Icon icon="fa-regular fa-copy" className="mr-phi-2" />
          {PAGE_TEXTS.copy}
        </Button>
      </div>
      <div
        data-testid={phone ? undefined : "document-split"}
        className={cn("flex min-h-0 flex-1", !phone && splitAnimated && "doc-split-enter")}
      >
        <div className="doc-col relative flex min-h-0 min-w-0 flex-1 flex-col">
          {anonymous && !alertDismissed ? (
            <AnonymousDocumentAlert
              variant={phone ? "banner" : "toast"}
              onConnect={() => (commands?.openAuth ? commands.openAuth() : void navigate("/login"))}
              onDismiss={() => ActivityStore.getState().dismissAnonymousAlert()}
            />
          ) : null}
          {dictationError ? (
            <p role="alert" className="px-phi-4 py-phi-2 text-sm text-destructive">
              {dictationError}
            </p>
          ) : null}
          {consultationStatus === "generating" ? <ObservationSkeleton /> : null}
          {structuring ? (
            <p role="status" className="px-phi-4 py-phi-2 text-sm text-muted-foreground">
              <Icon icon="fa-duotone fa-solid fa-sparkles" className="mr-phi-2" />
              {PAGE_TEXTS.structuring}
            </p>
          ) : null}
          <DocumentEditor
            ref={editorRef}
            initialHtml={record.htmlContent}
            onChange={onEditorChange}
            compact={phone}
            titleSlot={titleField}
            {...(placeholder ? { placeholder } : {})}
          />
          {phone ? (
            <DocumentDictationDock
              phone
              {...dictationControls}
              consultationStatus={consultationStatus}
              elapsedSeconds={listeningSeconds}
              systemSound={consultation.listeningSystemAudio}
              levelBars={(dual) => (
                <AudioLevelBars live dual={dual} barCount={32} className="h-full w-full" />
              )}
              onStartConsultation={startConsultation}
              onFinishConsultation={() => void consultation.finish()}
              onCancelConsultation={() => void consultation.cancel()}
            />
          ) : null}
          {pendingDiffs ? (
            <DiffConfirmBar
              compact={phone}
              instruction={pendingDiffs.instruction}
              onConfirm={() => settleDiffs(true)}
              onCancel={() => settleDiffs(false)}
            />
          ) : null}
        </div>
        {phone ? null : (
          <div className="rail-col flex min-h-0">
            <DocumentToolRail
              tab={consultation.status !== "idle" ? "consultation" : railTab}
              onTabChange={setRailTab}
              {...dictationControls}
              partialText={partialTranscript}
              activities={entries}
              onReplay={(item) =>
                item.historyRecordId && void replayRecordIntoDocument(item.historyRecordId)
              }
              consultation={
                <AmbientConsultationTab
                  consultation={consultation}
                  disabled={inAppDisabled}
                  onStart={startConsultation}
                />
              }
            />
          </div>
        )}
      </div>
    </div>
  );
}
