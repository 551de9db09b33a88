// The object the desktop shell injects into every view before the page runs.
// The page never touches it directly: everything goes through this folder.

export interface AppInfo {
  name: string
  version: string
  identifier: string
}

export type EventSink = (name: string, payload: unknown) => void

export interface VeltoTransport {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>
  /** The label of the view's window ("main", "macro-overlay", …). */
  label?: string
  window?: { label?: string }
  app?: AppInfo
  /** Called once by the page; the shell queues events until then. */
  setEventSink(sink: EventSink): void
  deliver?: (name: string, payload: unknown) => void
}

declare global {
  interface Window {
    __VELTO__?: VeltoTransport
    /** Also receives every event the page's sink is handed (see deliver in core.ts). */
    __veltoEventTap?: EventSink
  }
}

export const SHELL_MISSING = 'The Velto shell is not available in this page'

export function currentTransport(): VeltoTransport | undefined {
  return typeof window === 'undefined' ? undefined : window.__VELTO__
}
