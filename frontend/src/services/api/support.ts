// The support family: the log file, page errors written to it, and the
// diagnostic report.
import { invoke } from '@/shell'

/** The last lines of the log file, the user's home folder masked; empty when there is none. */
export function readLogs(): Promise<string> {
  return invoke<string>('read_logs')
}

export function openLogsFolder(): Promise<null> {
  return invoke<null>('open_logs_folder')
}

/** Writes one line to the back end's log; it cannot fail. */
export function logFrontendError(context: string | null, message: string): Promise<null> {
  return invoke<null>('log_frontend_error', { context, message })
}

export function getDiagnosticReport(): Promise<string> {
  return invoke<string>('get_diagnostic_report')
}
