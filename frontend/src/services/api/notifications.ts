// The notification family: the desktop's notifications.
import { invoke } from '@/shell'

export interface NotificationParams {
  title: string
  messages: string[]
  duration_type: 'short' | 'medium'
  /** Handed back to the page when the user activates the notification. */
  launch?: string
}

export function displayNotification(params: NotificationParams): Promise<unknown> {
  return invoke<unknown>('display_notification', { params })
}
