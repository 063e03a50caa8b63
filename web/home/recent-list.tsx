import { RecentActivityList, RecentHistorySection, type RecentListSpec } from "../dictation";

/** Computers: the recent records of one kind, listed under the panel. */
export const renderRecent = (list: RecentListSpec) => (
  <RecentActivityList mode={list.kind} title={list.title} emptyMessage={list.emptyText} />
);

/** Phones: the history toggle, which opens the drawer of recent activity. */
export const renderRecentOnPhone = (list: RecentListSpec) => (
  <RecentHistorySection mode={list.kind} title={list.title} emptyMessage={list.emptyText} />
);
