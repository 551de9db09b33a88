// Every event between the shell and the page, and between the page's windows:
// its name and the payload its listeners receive. `listen`, `once`, `emit` and
// `emitTo` take only these names. The shell's payloads arrive unchecked: the
// types say what a well-formed event carries, listeners still read them with
// care.

/** A run's start or end. */
export interface RunPayload {
  executionId?: string
  macroId?: string
  macroName?: string
  startedAt?: number
  /** Set on the end of a run that no window started (a hot key, the scheduler). */
  background?: boolean
  error?: unknown
}

export interface DownloadProgress {
  downloaded: number
  total: number | null
}

type Maybe<T> = T | null | undefined

export interface ShellEvents {
  // Runs and their actions.
  'macro-execution-started': Maybe<RunPayload>
  'macro-execution-completed': Maybe<RunPayload>
  'macro-execution-failed': Maybe<RunPayload>
  'macro-execution-stopped': Maybe<RunPayload>
  'macro-execution-node-failed': Maybe<{ nodeId?: string }>
  /** A run by id that succeeded. */
  'macro-executed': unknown
  'action-execution-start': Maybe<{ actionId?: string }>
  'action-execution-end': Maybe<{ actionId?: string }>
  /** Sent by the page whenever it has changed the stored macros; listeners read no payload. */
  'macros-changed': unknown
  // The windows.
  'velto://close-requested': undefined
  'velto://focus-changed': boolean
  'velto://file-drop': unknown
  'velto-quit-requested': undefined
  'macro-overlay-shown': undefined
  // The desktop and the back end.
  'backend-error': unknown
  'notification-activated': unknown
  'desktop-macro-launch-requested': unknown
  'shortcut-pressed': unknown
  'shortcut-released': unknown
  'f9-pressed': undefined
  'update-download-progress': DownloadProgress
  // Recording, with its countdown and panel windows.
  'recording-action-captured': unknown
  'recording-debug-event': unknown
  'recording-countdown': Maybe<{ value?: unknown }>
  'recording-countdown-ready': undefined
  'recording-panel-state': Maybe<{ duration?: unknown; actionCount?: unknown }>
  'recording-panel-stop': undefined
}

export type ShellEventName = keyof ShellEvents
