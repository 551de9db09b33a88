// The system family: what runs on the desktop, and actions on the system.
import { invoke } from '@/shell'

/** A window of a running application. */
export interface WindowProcess {
  hwnd: string
  pid?: number
  processName: string
  executablePath?: string | null
  title: string
  icon?: string | null
  [member: string]: unknown
}

export function getRunningProcesses(): Promise<WindowProcess[]> {
  return invoke<WindowProcess[]>('get_running_processes')
}
