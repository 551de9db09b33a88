// Moving macro documents in and out of the page: an export is handed to the
// browser as a download, an import is read from a chosen file.

export const JSON_MIME = 'application/json'

export function offerDownload(text: string, fileName: string, doc: Document = document): void {
  const url = URL.createObjectURL(new Blob([text], { type: JSON_MIME }))
  const link = doc.createElement('a')
  link.href = url
  link.download = fileName
  link.style.display = 'none'
  doc.body.appendChild(link)
  try {
    link.click()
  } finally {
    link.remove()
    // The download has taken its copy by the next turn.
    setTimeout(() => URL.revokeObjectURL(url), 0)
  }
}

/** The text of the file chosen in the input, or null when none was; the input is emptied for the next pick. */
export async function takeChosenText(input: HTMLInputElement): Promise<string | null> {
  const file = input.files?.[0]
  if (!file) return null
  try {
    return await file.text()
  } finally {
    input.value = ''
  }
}
