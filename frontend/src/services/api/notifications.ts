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

// Sound previews, picture previews and the user's media files.

/** Plays a notification sound by name ("default", "alarm2" …, "silent" plays nothing) and answers a status text. */
export function previewNotificationSound(soundType: string): Promise<string> {
  return invoke<string>('preview_notification_sound', { soundType })
}

/** A picture file as a data URL; fails with a text for a file that is not a picture or is over 15 MB. */
export function loadNotificationImagePreview(imagePath: string): Promise<string> {
  return invoke<string>('load_notification_image_preview', { imagePath })
}

/** Full paths of sound and picture files in the user's Downloads, Desktop and Documents folders. */
export function findUserFiles(): Promise<string[]> {
  return invoke<string[]>('find_user_files')
}
