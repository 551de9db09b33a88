import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { installFakeShell, type FakeShell } from '@/shell/fake'
import {
  displayNotification,
  findUserFiles,
  loadNotificationImagePreview,
  previewNotificationSound,
} from './notifications'

let shell: FakeShell

beforeEach(() => {
  shell = installFakeShell({
    commands: {
      display_notification: () => ({ success: true, message: 'm', action_performed: 'a', notification_id: 'toast_1' }),
      preview_notification_sound: ({ soundType }) => `Sound ${String(soundType)} played successfully`,
      load_notification_image_preview: () => 'data:image/png;base64,AA==',
      find_user_files: () => ['/home/u/Downloads/a.png'],
    },
  })
})

afterEach(() => shell.uninstall())

describe('the notification client', () => {
  it('sends each argument under the key the back end reads', async () => {
    await displayNotification({ title: 'T', messages: ['m'], duration_type: 'short', launch: 'macro-execution:1' })
    expect(await previewNotificationSound('call2')).toBe('Sound call2 played successfully')
    expect(await loadNotificationImagePreview('/p/a.png')).toBe('data:image/png;base64,AA==')
    expect(await findUserFiles()).toEqual(['/home/u/Downloads/a.png'])
    expect(shell.calls.map((c) => [c.cmd, c.args])).toEqual([
      [
        'display_notification',
        { params: { title: 'T', messages: ['m'], duration_type: 'short', launch: 'macro-execution:1' } },
      ],
      ['preview_notification_sound', { soundType: 'call2' }],
      ['load_notification_image_preview', { imagePath: '/p/a.png' }],
      ['find_user_files', {}],
    ])
  })
})
