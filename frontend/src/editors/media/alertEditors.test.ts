import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { i18n } from '@/i18n'
import type { FakeShell } from '@/shell/fake'
import { useSettings } from '@/settings/useSettings'
import SoundSelector from '@/editors/sections/SoundSelector.vue'
import { action, flushAll, installEditorShell, mountEditor } from '@/editors/system/testing'
import AlertNotificationEditor from './AlertNotificationEditor.vue'
import AlertSoundEditor from './AlertSoundEditor.vue'
import { FILE_DROP_EVENT, droppedImage } from './imageDrop'

let shell: FakeShell
beforeEach(() => {
  i18n.global.locale.value = 'fr'
  shell = installEditorShell({
    load_notification_image_preview: ({ imagePath }) => `data:image/png;base64,${String(imagePath).length}`,
  })
})
afterEach(async () => {
  await useSettings().setDefaultValuesEnabled(true)
  shell.uninstall()
  document.body.innerHTML = ''
  vi.restoreAllMocks()
})

const notification = (extra: Record<string, unknown> = {}) =>
  action('notification', { title: '', messageText: '', durationType: 'medium', ...extra })

describe('AlertNotificationEditor', () => {
  it.each([
    [{}, { messageText: '', durationType: 'medium' }, 1],
    [{ messageText: 'hi' }, { messageText: 'hi', durationType: 'medium' }, 1],
    [{ messageText: 'hi', durationType: 'short' }, { messageText: 'hi', durationType: 'short' }, 0],
  ])('opening %j stores %j', async (start, stored, updates) => {
    const editor = await mountEditor(AlertNotificationEditor, action('notification', start))
    expect(editor.parameters).toEqual(stored)
    expect(editor.emitted).toHaveLength(updates)
    if (updates > 0) expect(editor.action.description).toBe('Notification')
  })

  it('stores the title, the message, the sound and the duration', async () => {
    const editor = await mountEditor(AlertNotificationEditor, notification())
    await editor.wrapper.find('.notification-title').setValue('Build')
    await editor.wrapper.find('.notification-message').setValue('Done\nin 3 min')
    editor.wrapper.findComponent(SoundSelector).vm.$emit('update', 'alarm2', 'alarm2')
    await flushAll()
    await editor.wrapper.find('.option-card[data-value="infinite"]').trigger('click')
    await flushAll()
    expect(editor.parameters).toEqual({
      title: 'Build',
      messageText: 'Done\nin 3 min',
      durationType: 'infinite',
      selectedSound: 'alarm2',
      soundPath: 'alarm2',
    })
    expect(editor.action.description).toBe('Notification')
  })

  it('takes a dropped picture, ignores other files, and leaves no key once the picture is removed', async () => {
    const editor = await mountEditor(AlertNotificationEditor, notification())
    shell.emit(FILE_DROP_EVENT, ['/home/me/notes.txt'])
    await flushAll()
    expect(editor.emitted).toHaveLength(0)
    shell.emit(FILE_DROP_EVENT, { paths: ['/home/me/Cat.JPG', '/home/me/dog.png'] })
    await flushAll()
    expect(editor.parameters.imagePath).toBe('/home/me/Cat.JPG')
    expect(editor.wrapper.find('.file-name').text()).toBe('Cat.JPG')
    await editor.wrapper.find('.remove-image').trigger('click')
    await flushAll()
    expect(Object.keys(editor.parameters)).not.toContain('imagePath')
  })

  it('stops listening for drops once closed', async () => {
    const editor = await mountEditor(AlertNotificationEditor, notification())
    editor.wrapper.unmount()
    shell.emit(FILE_DROP_EVENT, ['/tmp/a.png'])
    await flushAll()
    expect(editor.emitted).toHaveLength(0)
  })

  it.each([
    ['data:image/png;base64,QQ==', 'data:image/png;base64,QQ==', 0],
    ['HTTPS://example.org/a.png', 'HTTPS://example.org/a.png', 0],
    ['/pictures/a.png', 'data:image/png;base64,15', 1],
  ])('previews %s as %s', async (imagePath, shown, reads) => {
    const editor = await mountEditor(AlertNotificationEditor, notification({ imagePath }))
    expect(editor.wrapper.find('img.preview').attributes('src')).toBe(shown)
    expect(shell.callsOf('load_notification_image_preview')).toHaveLength(reads)
  })

  it('keeps the path and shows the drop text when the preview cannot be read', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {})
    shell.handle('load_notification_image_preview', () => {
      throw 'File is not an image'
    })
    const editor = await mountEditor(AlertNotificationEditor, notification({ imagePath: '/pictures/notes.txt' }))
    expect(editor.wrapper.find('img.preview').exists()).toBe(false)
    expect(editor.wrapper.find('.drop-text').text()).toBe('Image uploadée')
    expect(editor.parameters.imagePath).toBe('/pictures/notes.txt')
  })

  it('opens the picture dialog and stores the chosen file', async () => {
    shell.handle('plugin:dialog|open', () => '/pictures/logo.webp')
    const editor = await mountEditor(AlertNotificationEditor, notification())
    await editor.wrapper.find('.drop-zone').trigger('click')
    await flushAll()
    expect(editor.parameters.imagePath).toBe('/pictures/logo.webp')
    expect(shell.callsOf('plugin:dialog|open')[0]).toMatchObject({
      title: 'Sélectionner une image',
      multiple: false,
      filters: [{ name: 'Images', extensions: ['png', 'jpg', 'jpeg', 'gif', 'bmp', 'webp'] }],
    })
  })
})

describe('dropped files', () => {
  it.each([
    [['/a/b.txt', '/a/c.png'], null],
    [['/a/c.PNG', '/a/d.png'], '/a/c.PNG'],
    [{ files: ['/a/e.webp'] }, '/a/e.webp'],
    [{ paths: 'x.png' }, null],
    ['x.png', null],
    [['/a/noextension'], null],
  ])('%j gives %j', (payload, taken) => {
    expect(droppedImage(payload)).toBe(taken)
  })
})

describe('AlertSoundEditor', () => {
  it('completes a new action with the default sound', async () => {
    const editor = await mountEditor(AlertSoundEditor, action('play-sound-category'))
    expect(editor.parameters).toEqual({ selectedSound: 'default', soundPath: 'default' })
    expect(editor.action.description).toBe('Son par défaut')
  })

  it.each([
    ['silent', 'Son'],
    ['alarm2', 'Alarme 2'],
    ['call3', 'Appel 3'],
    ['trumpet', 'trumpet'],
    [' ', 'Son'],
  ])('choosing %s stores it in both keys and describes it as %s', async (sound, description) => {
    const editor = await mountEditor(
      AlertSoundEditor,
      action('play-sound-category', { selectedSound: 'default', soundPath: 'default' }),
    )
    editor.wrapper.findComponent(SoundSelector).vm.$emit('update', sound, sound)
    await flushAll()
    expect(editor.parameters).toEqual({ selectedSound: sound, soundPath: sound })
    expect(editor.action.description).toBe(description)
  })

  it('with defaults off writes nothing at opening', async () => {
    await useSettings().setDefaultValuesEnabled(false)
    const editor = await mountEditor(AlertSoundEditor, action('play-sound-category'))
    expect(editor.emitted).toHaveLength(0)
  })
})
