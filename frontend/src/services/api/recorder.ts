// The recorder family and the recording windows: start, stop, save or discard a
// recording, the back end's banner notices, and the countdown and panel windows
// laid over the window being recorded.
import { invoke } from '@/shell'

/** What a stopped recording holds, before it is saved or discarded. */
export interface RecordingPreview {
  suggested_name?: string
  action_count: number
  duration_ms: number
  with_movements: boolean
  can_save: boolean
}

export function startRecording(withMovements: boolean): Promise<null> {
  return invoke<null>('start_recording', { withMovements })
}

/** Stops taking input at once; `stopRecording` then turns what was taken into actions. */
export function requestStopRecording(): Promise<null> {
  return invoke<null>('request_stop_recording')
}

export function stopRecording(): Promise<RecordingPreview> {
  return invoke<RecordingPreview>('stop_recording')
}

/** Stores the pending recording as a new macro; answers its id. */
export function savePendingRecording(name: string): Promise<string> {
  return invoke<string>('save_pending_recording', { name })
}

export function discardPendingRecording(): Promise<null> {
  return invoke<null>('discard_pending_recording')
}

export function showRecordingOverlay(duration: number, actionCount: number): Promise<null> {
  return invoke<null>('show_recording_overlay', { duration, actionCount })
}

export function updateRecordingOverlay(duration: number, actionCount: number): Promise<null> {
  return invoke<null>('update_recording_overlay', { duration, actionCount })
}

export function hideRecordingOverlay(): Promise<null> {
  return invoke<null>('hide_recording_overlay')
}

// ---- the windows over the target ----------------------------------------------------

/** Opens (hidden) the countdown window over the target window, or over the primary screen. */
export function openRecordingCountdown(hwnd: string | null): Promise<null> {
  return invoke<null>('open_recording_countdown', { hwnd })
}

/** Fails with "Countdown window is not open" before `openRecordingCountdown`. */
export function showRecordingCountdown(): Promise<null> {
  return invoke<null>('show_recording_countdown')
}

export function closeRecordingCountdown(): Promise<null> {
  return invoke<null>('close_recording_countdown')
}

export function openRecordingPanel(hwnd: string | null): Promise<null> {
  return invoke<null>('open_recording_panel', { hwnd })
}

export function closeRecordingPanel(): Promise<null> {
  return invoke<null>('close_recording_panel')
}

// ---- the window to record in -----------------------------------------------------------

export interface RecordingTarget {
  hwnd: string
  pid?: number
  processName?: string
  title?: string
}

export interface SystemActionResult {
  success: boolean
  message: string
  action_performed?: string
}

/** Restores, raises and focuses the target window. */
export function bringWindowToFront(target: RecordingTarget): Promise<SystemActionResult> {
  return invoke<SystemActionResult>('execute_system_action', {
    params: {
      category: 'layers',
      action_type: 'bringToFront',
      hwnd: target.hwnd,
      pid: target.pid,
      process_name: target.processName,
      window_title: target.title,
      enable_random_offset: false,
      random_offset_min_x: 0,
      random_offset_max_x: 0,
      random_offset_min_y: 0,
      random_offset_max_y: 0,
    },
  })
}
