<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="id">
<context>
    <name>ChapterLabel</name>
    <message>
        <source>Bab %1: %2</source>
        <translation>Chapter %1: %2</translation>
    </message>
    <message>
        <source>Bab</source>
        <translation>Chapter</translation>
    </message>
</context>
<context>
    <name>ChapterVersions</name>
    <message>
        <source>Edit manual</source>
        <translation>Manual edit</translation>
    </message>
    <message>
        <source>Sebelum Enhance</source>
        <translation>Before Enhance</translation>
    </message>
    <message>
        <source>Sebelum Improve</source>
        <translation>Before Improve</translation>
    </message>
    <message>
        <source>Sebelum Regenerate</source>
        <translation>Before Regenerate</translation>
    </message>
    <message>
        <source>Sebelum Lanjutkan</source>
        <translation>Before Continue</translation>
    </message>
    <message>
        <source>Sebelum ringkasan ditambahkan</source>
        <translation>Before the summary was added</translation>
    </message>
    <message>
        <source>Sebelum versi lama dipulihkan</source>
        <translation>Before an old version was restored</translation>
    </message>
</context>
<context>
    <name>CoreText</name>
    <message>
        <source>No active project</source>
        <translation>No active project</translation>
    </message>
    <message>
        <source>Idea tidak ada</source>
        <translation>There is no idea</translation>
    </message>
    <message>
        <source>Gagal generate titles</source>
        <translation>Failed to generate titles</translation>
    </message>
    <message>
        <source>Gagal generate TOC</source>
        <translation>Failed to generate the TOC</translation>
    </message>
    <message>
        <source>TOC belum di-generate</source>
        <translation>The TOC has not been generated yet</translation>
    </message>
    <message>
        <source>Chapters belum di-generate</source>
        <translation>The chapters have not been generated yet</translation>
    </message>
    <message>
        <source>Dihentikan</source>
        <translation>Stopped</translation>
    </message>
    <message>
        <source>Project path tidak ada</source>
        <translation>The project has no path</translation>
    </message>
    <message>
        <source>The working file could not be saved: %1</source>
        <translation>The working file could not be saved: %1</translation>
    </message>
    <message>
        <source>Unsupported format: %1</source>
        <translation>Unsupported format: %1</translation>
    </message>
    <message>
        <source>Generating chapter %1/%2: %3</source>
        <translation>Generating chapter %1/%2: %3</translation>
    </message>
    <message>
        <source>Menunggu batas laju: %1 s</source>
        <translation>Waiting for the rate limit: %1 s</translation>
    </message>
    <message>
        <source>API key kosong</source>
        <translation>The API key is empty</translation>
    </message>
    <message>
        <source>API key terlalu pendek (minimal 20 karakter)</source>
        <translation>The API key is too short (at least 20 characters)</translation>
    </message>
    <message>
        <source>Format API key tidak valid (harus dimulai dengan &apos;%1&apos;)</source>
        <translation>Invalid API key format (it must start with &apos;%1&apos;)</translation>
    </message>
    <message>
        <source>API key valid</source>
        <translation>API key valid</translation>
    </message>
    <message>
        <source>API key tidak valid atau salah</source>
        <translation>The API key is invalid or wrong</translation>
    </message>
    <message>
        <source>API key valid, tapi saldo tidak cukup</source>
        <translation>API key valid, but the balance is insufficient</translation>
    </message>
    <message>
        <source>API key valid, tapi terkena rate limit</source>
        <translation>API key valid, but rate limited</translation>
    </message>
    <message>
        <source>Error testing API key: %1</source>
        <translation>Error testing API key: %1</translation>
    </message>
    <message>
        <source>API key siap digunakan</source>
        <translation>API key ready to use</translation>
    </message>
    <message>
        <source>Saldo API tidak cukup</source>
        <translation>Insufficient API balance</translation>
    </message>
    <message>
        <source>Koneksi internet OK</source>
        <translation>Internet connection OK</translation>
    </message>
    <message>
        <source>Tidak ada koneksi internet</source>
        <translation>No internet connection</translation>
    </message>
    <message>
        <source>API key tidak diatur</source>
        <translation>The API key is not set</translation>
    </message>
    <message>
        <source>API key active dan berfungsi</source>
        <translation>API key active and working</translation>
    </message>
    <message>
        <source>Saldo tidak cukup atau limit tercapai</source>
        <translation>Insufficient balance or limit reached</translation>
    </message>
    <message>
        <source>Rate limit exceeded - terlalu banyak request</source>
        <translation>Rate limit exceeded - too many requests</translation>
    </message>
    <message>
        <source>Judul ebook</source>
        <translation>Ebook title</translation>
    </message>
    <message>
        <source>Niche/kategori</source>
        <translation>Niche/category</translation>
    </message>
    <message>
        <source>Daftar isi (TOC)</source>
        <translation>Table of contents (TOC)</translation>
    </message>
    <message>
        <source>Konten bab</source>
        <translation>Chapter content</translation>
    </message>
    <message>
        <source>Proyek berhasil disimpan</source>
        <translation>Project saved successfully</translation>
    </message>
    <message>
        <source>Proyek berhasil dimuat</source>
        <translation>Project loaded successfully</translation>
    </message>
    <message>
        <source>Proyek berhasil dihapus</source>
        <translation>Project deleted successfully</translation>
    </message>
    <message>
        <source>File tidak ditemukan</source>
        <translation>File not found</translation>
    </message>
    <message>
        <source>File rusak atau bukan format JSON valid</source>
        <translation>The file is damaged or not valid JSON</translation>
    </message>
    <message>
        <source>Data tidak lengkap: %1 tidak ada</source>
        <translation>Incomplete data: %1 is missing</translation>
    </message>
    <message>
        <source>Error saving project: %1</source>
        <translation>Error saving project: %1</translation>
    </message>
    <message>
        <source>Error loading project: %1</source>
        <translation>Error loading project: %1</translation>
    </message>
    <message>
        <source>Error deleting project: %1</source>
        <translation>Error deleting project: %1</translation>
    </message>
    <message>
        <source>model tidak mengembalikan teks</source>
        <translation>the model returned no text</translation>
    </message>
    <message>
        <source>model hanya mengembalikan spasi kosong</source>
        <translation>the model returned only white space</translation>
    </message>
    <message>
        <source>OpenAI client belum diinisialisasi</source>
        <translation>The OpenAI client has not been initialized</translation>
    </message>
    <message>
        <source>Model &apos;%1&apos; tidak tersedia di layanan ini. Pilih model lain di tab Settings.</source>
        <translation>Model &apos;%1&apos; is not available on this service. Choose another model on the Settings tab.</translation>
    </message>
    <message>
        <source>Model memakai seluruh %1 token untuk penalaran tersembunyi (reasoning) dan tidak menulis teks apa pun. Naikkan &quot;Cadangan token penalaran&quot; di tab Settings, lalu coba lagi.</source>
        <translation>The model spent all %1 tokens on hidden reasoning and wrote no text at all. Raise &quot;Reasoning token allowance&quot; on the Settings tab, then try again.</translation>
    </message>
</context>
<context>
    <name>Cost</name>
    <message>
        <source>%1 token masuk, %2 token keluar</source>
        <translation>%1 tokens in, %2 tokens out</translation>
    </message>
    <message>
        <source> (sebagian perkiraan dari jumlah karakter)</source>
        <translation> (partly estimated from the number of characters)</translation>
    </message>
    <message>
        <source> · $%1 · Rp %2</source>
        <translation> · $%1 · Rp %2</translation>
    </message>
    <message>
        <source> · harga belum diketahui untuk %1</source>
        <translation> · price not known yet for %1</translation>
    </message>
    <message>
        <source>💸 Biaya proses ini: %1</source>
        <translation>💸 Cost of this run: %1</translation>
    </message>
</context>
<context>
    <name>EbookGenerator</name>
    <message>
        <source>nomor bab tidak valid</source>
        <translation>invalid chapter number</translation>
    </message>
    <message>
        <source>belum ditulis: Step 4 berhenti sebelum bab ini</source>
        <translation>not written yet: Step 4 stopped before this chapter</translation>
    </message>
    <message>
        <source>layanan tidak mengirim teks untuk bab ini</source>
        <translation>the service sent no text for this chapter</translation>
    </message>
    <message>
        <source>… dan %1 bab lain</source>
        <translation>… and %1 more chapters</translation>
    </message>
    <message>
        <source>Bab %1: %2 — %3</source>
        <translation>Chapter %1: %2 — %3</translation>
    </message>
</context>
<context>
    <name>EditDialog</name>
    <message>
        <source>Edit konten bab di bawah ini. Gunakan Markdown untuk formatting.</source>
        <translation>Edit the chapter content below. Use Markdown for formatting.</translation>
    </message>
    <message>
        <source>Karakter: %1</source>
        <translation>Characters: %1</translation>
    </message>
    <message>
        <source>🔄 Reset</source>
        <translation>🔄 Reset</translation>
    </message>
    <message>
        <source>❌ Batal</source>
        <translation>❌ Cancel</translation>
    </message>
    <message>
        <source>💾 Simpan</source>
        <translation>💾 Save</translation>
    </message>
    <message>
        <source>Karakter: %1 | Kata: %2</source>
        <translation>Characters: %1 | Words: %2</translation>
    </message>
    <message>
        <source>Konfirmasi Reset</source>
        <translation>Confirm Reset</translation>
    </message>
    <message>
        <source>Reset ke konten original?

Semua perubahan akan hilang.</source>
        <translation>Reset to the original content?

All changes will be lost.</translation>
    </message>
    <message>
        <source>Konten Kosong</source>
        <translation>Empty Content</translation>
    </message>
    <message>
        <source>Konten tidak boleh kosong!</source>
        <translation>The content must not be empty!</translation>
    </message>
    <message>
        <source>Konten Pendek</source>
        <translation>Short Content</translation>
    </message>
    <message>
        <source>Konten kurang dari 100 karakter.

Tetap simpan?</source>
        <translation>The content is shorter than 100 characters.

Save anyway?</translation>
    </message>
    <message>
        <source>Buang Perubahan</source>
        <translation>Discard Changes</translation>
    </message>
    <message>
        <source>Bab %1</source>
        <translation>Chapter %1</translation>
    </message>
    <message>
        <source>Edit %1</source>
        <translation>Edit %1</translation>
    </message>
    <message>
        <source>✏️ Edit %1: %2</source>
        <translation>✏️ Edit %1: %2</translation>
    </message>
    <message>
        <source>✏️ Edit %1</source>
        <translation>✏️ Edit %1</translation>
    </message>
    <message>
        <source>Keluarkan dari Buku</source>
        <translation>Take Out of the Book</translation>
    </message>
    <message>
        <source>%1 dikosongkan: keluarkan dari buku?</source>
        <translation>%1 was emptied: take it out of the book?</translation>
    </message>
    <message>
        <source>Teks %1 sudah diubah.

Buang semua perubahan dan tutup editor?</source>
        <translation>The text of %1 has been changed.

Discard all changes and close the editor?</translation>
    </message>
</context>
<context>
    <name>EnhanceOptionsDialog</name>
    <message>
        <source>📝 Expand - Perluas konten lebih detail</source>
        <translation>📝 Expand - Expand the content in more detail</translation>
    </message>
    <message>
        <source>💡 Examples - Tambah contoh praktis</source>
        <translation>💡 Examples - Add practical examples</translation>
    </message>
    <message>
        <source>📊 Data - Tambah statistik dan fakta</source>
        <translation>📊 Data - Add statistics and facts</translation>
    </message>
    <message>
        <source>📖 Storytelling - Tambah narrative</source>
        <translation>📖 Storytelling - Add narrative</translation>
    </message>
    <message>
        <source>🎨 ALL - Semua enhancement (Recommended!)</source>
        <translation>🎨 ALL - Every enhancement (Recommended!)</translation>
    </message>
    <message>
        <source>Enhance Content Options</source>
        <translation>Enhance Content Options</translation>
    </message>
    <message>
        <source>Pilih tipe enhancement:</source>
        <translation>Choose the enhancement type:</translation>
    </message>
</context>
<context>
    <name>GeneratorThread</name>
    <message>
        <source>

✂ %1 bab terpotong (ditandai &quot;✂ terpotong&quot; di Preview).</source>
        <translation>

✂ %1 chapters cut off (marked &quot;✂ cut off&quot; in Preview).</translation>
    </message>
    <message>
        <source>Dihentikan: tidak ada hasil yang disimpan.</source>
        <translation>Stopped: no result was stored.</translation>
    </message>
    <message>
        <source>Dihentikan:</source>
        <translation>Stopped:</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>Error: %1</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Unknown error</translation>
    </message>
    <message>
        <source>Failed to generate chapters: the requests were aborted</source>
        <translation>Failed to generate chapters: the requests were aborted</translation>
    </message>
    <message>
        <source>Dihentikan: %1 dari %2 bab sudah ditulis.</source>
        <translation>Stopped: %1 of %2 chapters have been written.</translation>
    </message>
    <message>
        <source>Failed to generate chapters: %1 of %2 chapters have no text yet. Run Step 4 again to write only those.</source>
        <translation>Failed to generate chapters: %1 of %2 chapters have no text yet. Run Step 4 again to write only those.</translation>
    </message>
    <message>
        <source>Step 4 berhenti: file kerja tidak bisa ditulis:
%1

%2 dari %3 bab sudah ditulis dan ada di memori, tetapi file kerja tertinggal. Simpan proyek lewat File › Save Project agar tidak hilang.</source>
        <translation>Step 4 stopped: the working file could not be written:
%1

%2 of %3 chapters have been written and are in memory, but the working file is behind. Save the project with File › Save Project so that nothing is lost.</translation>
    </message>
    <message>
        <source>Chapter number not provided</source>
        <translation>Chapter number not provided</translation>
    </message>
    <message>
        <source>Chapter %1 not found</source>
        <translation>Chapter %1 not found</translation>
    </message>
    <message>
        <source>Dihentikan: Bab %1 tidak berubah.</source>
        <translation>Stopped: Chapter %1 is unchanged.</translation>
    </message>
    <message>
        <source>Failed to generate chapter %1</source>
        <translation>Failed to generate chapter %1</translation>
    </message>
    <message>
        <source>Bab %1 berhasil di-regenerate di memori, tetapi file kerja tidak bisa ditulis:
%2

Simpan proyek lewat File › Save Project agar perubahan tidak hilang.</source>
        <translation>Chapter %1 was regenerated in memory, but the working file could not be written:
%2

Save the project with File › Save Project so that the changes are not lost.</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Liravon Pro</source>
        <translation>Liravon Pro</translation>
    </message>
    <message>
        <source>🚀 LIRAVON PRO</source>
        <translation>🚀 LIRAVON PRO</translation>
    </message>
    <message>
        <source>📝 Wizard</source>
        <translation>📝 Wizard</translation>
    </message>
    <message>
        <source>👁️ Preview</source>
        <translation>👁️ Preview</translation>
    </message>
    <message>
        <source>⚙️ Settings</source>
        <translation>⚙️ Settings</translation>
    </message>
    <message>
        <source>💰 API Monitor</source>
        <translation>💰 API Monitor</translation>
    </message>
    <message>
        <source>⏹ Stop</source>
        <translation>⏹ Stop</translation>
    </message>
    <message>
        <source>Hentikan proses yang berjalan. Bab yang sudah ditulis tetap tersimpan.</source>
        <translation>Stop the running process. Chapters already written stay saved.</translation>
    </message>
    <message>
        <source>✅ Ready</source>
        <translation>✅ Ready</translation>
    </message>
    <message>
        <source>📁 File</source>
        <translation>📁 File</translation>
    </message>
    <message>
        <source>🆕 New Project</source>
        <translation>🆕 New Project</translation>
    </message>
    <message>
        <source>💾 Save Project</source>
        <translation>💾 Save Project</translation>
    </message>
    <message>
        <source>Ctrl+S</source>
        <translation>Ctrl+S</translation>
    </message>
    <message>
        <source>📂 Load Project</source>
        <translation>📂 Load Project</translation>
    </message>
    <message>
        <source>Ctrl+O</source>
        <translation>Ctrl+O</translation>
    </message>
    <message>
        <source>❌ Exit</source>
        <translation>❌ Exit</translation>
    </message>
    <message>
        <source>🔧 Tools</source>
        <translation>🔧 Tools</translation>
    </message>
    <message>
        <source>🔑 Validate API Key</source>
        <translation>🔑 Validate API Key</translation>
    </message>
    <message>
        <source>❓ Help</source>
        <translation>❓ Help</translation>
    </message>
    <message>
        <source>ℹ️ About</source>
        <translation>ℹ️ About</translation>
    </message>
    <message>
        <source>About Liravon Pro</source>
        <translation>About Liravon Pro</translation>
    </message>
    <message>
        <source>Konfirmasi Exit</source>
        <translation>Confirm Exit</translation>
    </message>
    <message>
        <source>Tutup aplikasi?

Pastikan proyek sudah disimpan!

Exit?</source>
        <translation>Close the application?

Make sure the project has been saved!

Exit?</translation>
    </message>
    <message>
        <source>⏹ Menghentikan...</source>
        <translation>⏹ Stopping...</translation>
    </message>
    <message>
        <source>Koneksi Internet</source>
        <translation>Internet Connection</translation>
    </message>
    <message>
        <source>Tidak terdeteksi koneksi internet!

Aplikasi memerlukan internet untuk OpenAI API.</source>
        <translation>No internet connection detected!

The application needs the internet for the OpenAI API.</translation>
    </message>
    <message>
        <source>API Key Belum Diatur</source>
        <translation>API Key Not Set</translation>
    </message>
    <message>
        <source>OpenAI API Key belum diatur!

Silakan buka tab Settings.</source>
        <translation>The OpenAI API key has not been set!

Please open the Settings tab.</translation>
    </message>
    <message>
        <source>🔑 Validating API key...</source>
        <translation>🔑 Validating API key...</translation>
    </message>
    <message>
        <source>API Key Valid</source>
        <translation>API Key Valid</translation>
    </message>
    <message>
        <source>✅ API Key valid!

%1

Anda dapat menggunakan aplikasi ini.</source>
        <translation>✅ API key valid!

%1

You can use the application.</translation>
    </message>
    <message>
        <source>✅ API key valid!</source>
        <translation>✅ API key valid!</translation>
    </message>
    <message>
        <source>API Key Invalid</source>
        <translation>API Key Invalid</translation>
    </message>
    <message>
        <source>❌ API Key tidak valid!

%1

Silakan periksa API key Anda di tab Settings.</source>
        <translation>❌ API key invalid!

%1

Please check your API key on the Settings tab.</translation>
    </message>
    <message>
        <source>❌ API key invalid!</source>
        <translation>❌ API key invalid!</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>❌ Error!</source>
        <translation>❌ Error!</translation>
    </message>
    <message>
        <source>❌ File kerja tidak tersimpan</source>
        <translation>❌ Working file not saved</translation>
    </message>
    <message>
        <source>File Tidak Tersimpan</source>
        <translation>File Not Saved</translation>
    </message>
    <message>
        <source>✅ Generate judul otomatis</source>
        <translation>✅ Generate titles automatically</translation>
    </message>
    <message>
        <source>✅ Analisis niche &amp; target audience</source>
        <translation>✅ Niche &amp; target audience analysis</translation>
    </message>
    <message>
        <source>✅ Generate daftar isi</source>
        <translation>✅ Generate the table of contents</translation>
    </message>
    <message>
        <source>✅ Generate konten lengkap per bab</source>
        <translation>✅ Generate full content chapter by chapter</translation>
    </message>
    <message>
        <source>✅ Edit &amp; regenerate konten</source>
        <translation>✅ Edit &amp; regenerate content</translation>
    </message>
    <message>
        <source>✅ Enhance &amp; improve content (AI)</source>
        <translation>✅ Enhance &amp; improve content (AI)</translation>
    </message>
    <message>
        <source>✅ Save &amp; load project</source>
        <translation>✅ Save &amp; load project</translation>
    </message>
    <message>
        <source>✅ API Monitor &amp; Cost Estimator</source>
        <translation>✅ API Monitor &amp; Cost Estimator</translation>
    </message>
    <message>
        <source>✅ Logging &amp; validation</source>
        <translation>✅ Logging &amp; validation</translation>
    </message>
    <message>
        <source>✅ Preview and Tools</source>
        <translation>✅ Preview and Tools</translation>
    </message>
    <message>
        <source>&lt;h2&gt;Liravon Pro&lt;/h2&gt;&lt;p&gt;&lt;b&gt;Version:&lt;/b&gt; %1&lt;/p&gt;&lt;p&gt;&lt;b&gt;Description:&lt;/b&gt;&lt;br&gt;Aplikasi desktop untuk membuat ebook lengkap secara otomatis menggunakan AI (OpenAI GPT).&lt;/p&gt;&lt;p&gt;&lt;b&gt;Features:&lt;/b&gt;&lt;/p&gt;&lt;ul&gt;</source>
        <translation>&lt;h2&gt;Liravon Pro&lt;/h2&gt;&lt;p&gt;&lt;b&gt;Version:&lt;/b&gt; %1&lt;/p&gt;&lt;p&gt;&lt;b&gt;Description:&lt;/b&gt;&lt;br&gt;A desktop application that writes complete ebooks automatically with AI (OpenAI GPT).&lt;/p&gt;&lt;p&gt;&lt;b&gt;Features:&lt;/b&gt;&lt;/p&gt;&lt;ul&gt;</translation>
    </message>
    <message>
        <source>✅ Export ke PDF, DOCX, EPUB, TXT</source>
        <translation>✅ Export to PDF, DOCX, EPUB, TXT</translation>
    </message>
    <message>
        <source>🔑 API key sudah dimuat dari penyimpanan kredensial.</source>
        <translation>🔑 The API key has been loaded from the credential store.</translation>
    </message>
    <message>
        <source>⏳ Penyimpanan kredensial belum menjawab; API key dimuat begitu tersedia.</source>
        <translation>⏳ The credential store has not answered yet; the API key is loaded as soon as it is available.</translation>
    </message>
</context>
<context>
    <name>MonitorPage</name>
    <message>
        <source>• Gunakan gpt-4o-mini untuk hemat biaya (~90% lebih murah)
• Kurangi max tokens jika tidak perlu konten panjang
• Test dengan 1-2 bab dulu sebelum generate full ebook
• Edit manual lebih murah daripada regenerate berkali-kali
• Set temperature lebih rendah (0.5-0.7) untuk hasil konsisten</source>
        <translation>• Use gpt-4o-mini to save costs (~90% cheaper)
• Lower max tokens when you do not need long content
• Test with 1-2 chapters before generating the full ebook
• Editing by hand is cheaper than regenerating again and again
• Set a lower temperature (0.5-0.7) for consistent results</translation>
    </message>
    <message>
        <source>&lt;b&gt;gpt-4o-mini&lt;/b&gt; (Recommended): $0.15 (input) / $0.60 (output)&lt;br&gt;&lt;b&gt;gpt-4o:&lt;/b&gt; $2.50 (input) / $10.00 (output)&lt;br&gt;&lt;b&gt;gpt-4-turbo:&lt;/b&gt; $10.00 (input) / $30.00 (output)&lt;br&gt;&lt;b&gt;gpt-3.5-turbo:&lt;/b&gt; $0.50 (input) / $1.50 (output)&lt;br&gt;&lt;br&gt;&lt;i style=&apos;font-size: 10px;&apos;&gt;Cek harga terbaru di https://openai.com/api/pricing/&lt;/i&gt;</source>
        <translation>&lt;b&gt;gpt-4o-mini&lt;/b&gt; (Recommended): $0.15 (input) / $0.60 (output)&lt;br&gt;&lt;b&gt;gpt-4o:&lt;/b&gt; $2.50 (input) / $10.00 (output)&lt;br&gt;&lt;b&gt;gpt-4-turbo:&lt;/b&gt; $10.00 (input) / $30.00 (output)&lt;br&gt;&lt;b&gt;gpt-3.5-turbo:&lt;/b&gt; $0.50 (input) / $1.50 (output)&lt;br&gt;&lt;br&gt;&lt;i style=&apos;font-size: 10px;&apos;&gt;Check the latest prices at https://openai.com/api/pricing/&lt;/i&gt;</translation>
    </message>
    <message>
        <source>N/A</source>
        <translation>N/A</translation>
    </message>
    <message>
        <source>Status: &lt;b style=&apos;color: @green;&apos;&gt;✅ %1&lt;/b&gt;</source>
        <translation>Status: &lt;b style=&apos;color: @green;&apos;&gt;✅ %1&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Status: &lt;b style=&apos;color: @red;&apos;&gt;⚠️ %1&lt;/b&gt;</source>
        <translation>Status: &lt;b style=&apos;color: @red;&apos;&gt;⚠️ %1&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Status: &lt;b style=&apos;color: @amber;&apos;&gt;⚠️ %1&lt;/b&gt;</source>
        <translation>Status: &lt;b style=&apos;color: @amber;&apos;&gt;⚠️ %1&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Status: &lt;b style=&apos;color: @red;&apos;&gt;❌ Error&lt;/b&gt;</source>
        <translation>Status: &lt;b style=&apos;color: @red;&apos;&gt;❌ Error&lt;/b&gt;</translation>
    </message>
    <message>
        <source>
&lt;b&gt;✅ API Key Status:&lt;/b&gt; Active&lt;br&gt;
&lt;b&gt;📋 Model Tested:&lt;/b&gt; %1&lt;br&gt;
&lt;b&gt;🔢 Tokens Used (test):&lt;/b&gt; %2&lt;br&gt;&lt;br&gt;

&lt;b&gt;📦 Available Models:&lt;/b&gt;&lt;br&gt;
</source>
        <translation>
&lt;b&gt;✅ API Key Status:&lt;/b&gt; Active&lt;br&gt;
&lt;b&gt;📋 Model Tested:&lt;/b&gt; %1&lt;br&gt;
&lt;b&gt;🔢 Tokens Used (test):&lt;/b&gt; %2&lt;br&gt;&lt;br&gt;

&lt;b&gt;📦 Available Models:&lt;/b&gt;&lt;br&gt;
</translation>
    </message>
    <message>
        <source>• %1&lt;br&gt;</source>
        <translation>• %1&lt;br&gt;</translation>
    </message>
    <message>
        <source>&lt;br&gt;&lt;i&gt;✅ Semua sistem berjalan normal. Anda bisa mulai membuat ebook!&lt;/i&gt;</source>
        <translation>&lt;br&gt;&lt;i&gt;✅ All systems are running normally. You can start making ebooks!&lt;/i&gt;</translation>
    </message>
    <message>
        <source>
&lt;b&gt;⚠️ Saldo Tidak Cukup&lt;/b&gt;&lt;br&gt;&lt;br&gt;

API key Anda valid, tetapi saldo tidak mencukupi atau limit usage tercapai.&lt;br&gt;&lt;br&gt;

&lt;b&gt;Solusi:&lt;/b&gt;&lt;br&gt;
- Isi saldo di OpenAI Billing&lt;br&gt;
- Periksa usage limits di dashboard OpenAI&lt;br&gt;
- Gunakan API key lain jika tersedia&lt;br&gt;&lt;br&gt;

&lt;b&gt;Error Detail:&lt;/b&gt;&lt;br&gt;
&lt;i&gt;%1&lt;/i&gt;
</source>
        <translation>
&lt;b&gt;⚠️ Insufficient Balance&lt;/b&gt;&lt;br&gt;&lt;br&gt;

Your API key is valid, but the balance is insufficient or the usage limit has been reached.&lt;br&gt;&lt;br&gt;

&lt;b&gt;Solution:&lt;/b&gt;&lt;br&gt;
- Top up your balance in OpenAI Billing&lt;br&gt;
- Check the usage limits on the OpenAI dashboard&lt;br&gt;
- Use another API key if you have one&lt;br&gt;&lt;br&gt;

&lt;b&gt;Error Detail:&lt;/b&gt;&lt;br&gt;
&lt;i&gt;%1&lt;/i&gt;
</translation>
    </message>
    <message>
        <source>
&lt;b&gt;⚠️ Rate Limit Exceeded&lt;/b&gt;&lt;br&gt;&lt;br&gt;

Anda telah mencapai batas jumlah request per menit/jam.&lt;br&gt;&lt;br&gt;

&lt;b&gt;Solusi:&lt;/b&gt;&lt;br&gt;
- Tunggu beberapa menit sebelum mencoba lagi&lt;br&gt;
- Kurangi frekuensi request&lt;br&gt;
- Upgrade plan di OpenAI untuk limit lebih tinggi&lt;br&gt;&lt;br&gt;

&lt;b&gt;Error Detail:&lt;/b&gt;&lt;br&gt;
&lt;i&gt;%1&lt;/i&gt;
</source>
        <translation>
&lt;b&gt;⚠️ Rate Limit Exceeded&lt;/b&gt;&lt;br&gt;&lt;br&gt;

You have reached the limit of requests per minute/hour.&lt;br&gt;&lt;br&gt;

&lt;b&gt;Solution:&lt;/b&gt;&lt;br&gt;
- Wait a few minutes before trying again&lt;br&gt;
- Send requests less often&lt;br&gt;
- Upgrade your OpenAI plan for a higher limit&lt;br&gt;&lt;br&gt;

&lt;b&gt;Error Detail:&lt;/b&gt;&lt;br&gt;
&lt;i&gt;%1&lt;/i&gt;
</translation>
    </message>
    <message>
        <source>
&lt;b&gt;❌ Error Checking API&lt;/b&gt;&lt;br&gt;&lt;br&gt;

%1&lt;br&gt;&lt;br&gt;

&lt;b&gt;Error Detail:&lt;/b&gt;&lt;br&gt;
&lt;i&gt;%2&lt;/i&gt;&lt;br&gt;&lt;br&gt;

&lt;b&gt;Solusi:&lt;/b&gt;&lt;br&gt;
- Periksa API key di tab Settings&lt;br&gt;
- Pastikan koneksi internet stabil&lt;br&gt;
- Coba API key yang baru
</source>
        <translation>
&lt;b&gt;❌ Error Checking API&lt;/b&gt;&lt;br&gt;&lt;br&gt;

%1&lt;br&gt;&lt;br&gt;

&lt;b&gt;Error Detail:&lt;/b&gt;&lt;br&gt;
&lt;i&gt;%2&lt;/i&gt;&lt;br&gt;&lt;br&gt;

&lt;b&gt;Solution:&lt;/b&gt;&lt;br&gt;
- Check the API key on the Settings tab&lt;br&gt;
- Make sure the internet connection is stable&lt;br&gt;
- Try a new API key
</translation>
    </message>
    <message>
        <source>&lt;div style=&apos;background-color: @cloud; padding: 15px; border-radius: 5px;&apos;&gt;&lt;h3 style=&apos;color: @ink; margin-top: 0;&apos;&gt;💵 Estimasi Biaya Generate Ebook&lt;/h3&gt;&lt;table width=&apos;100%&apos;&gt;</source>
        <translation>&lt;div style=&apos;background-color: @cloud; padding: 15px; border-radius: 5px;&apos;&gt;&lt;h3 style=&apos;color: @ink; margin-top: 0;&apos;&gt;💵 Ebook Generation Cost Estimate&lt;/h3&gt;&lt;table width=&apos;100%&apos;&gt;</translation>
    </message>
    <message>
        <source>Model:</source>
        <translation>Model:</translation>
    </message>
    <message>
        <source>Jumlah Bab:</source>
        <translation>Chapters:</translation>
    </message>
    <message>
        <source>%1 bab</source>
        <translation>%1 chapters</translation>
    </message>
    <message>
        <source>Total Tokens:</source>
        <translation>Total Tokens:</translation>
    </message>
    <message>
        <source> tokens</source>
        <translation> tokens</translation>
    </message>
    <message>
        <source>Biaya:</source>
        <translation>Cost:</translation>
    </message>
    <message>
        <source>&lt;b&gt;harga tidak diketahui&lt;/b&gt;</source>
        <translation>&lt;b&gt;price unknown&lt;/b&gt;</translation>
    </message>
    <message>
        <source>&lt;/table&gt;&lt;br&gt;&lt;i&gt;⚠️ Model ini tidak ada di tabel harga; biayanya tergantung layanan yang dipakai.&lt;/i&gt;&lt;/div&gt;</source>
        <translation>&lt;/table&gt;&lt;br&gt;&lt;i&gt;⚠️ This model is not in the price table; its cost depends on the service used.&lt;/i&gt;&lt;/div&gt;</translation>
    </message>
    <message>
        <source>Input Cost:</source>
        <translation>Input Cost:</translation>
    </message>
    <message>
        <source>Output Cost:</source>
        <translation>Output Cost:</translation>
    </message>
    <message>
        <source>TOTAL (USD):</source>
        <translation>TOTAL (USD):</translation>
    </message>
    <message>
        <source>TOTAL (IDR):</source>
        <translation>TOTAL (IDR):</translation>
    </message>
    <message>
        <source>&lt;/table&gt;&lt;br&gt;&lt;i&gt;⚠️ Ini adalah estimasi kasar. Biaya aktual bisa berbeda tergantung panjang prompt dan variasi output.&lt;/i&gt;</source>
        <translation>&lt;/table&gt;&lt;br&gt;&lt;i&gt;⚠️ This is a rough estimate. The actual cost can differ depending on the prompt length and output variation.&lt;/i&gt;</translation>
    </message>
    <message>
        <source>💰 API Monitor &amp; Cost Estimator</source>
        <translation>💰 API Monitor &amp; Cost Estimator</translation>
    </message>
    <message>
        <source>📊 Status API Key</source>
        <translation>📊 API Key Status</translation>
    </message>
    <message>
        <source>Status: &lt;i&gt;Belum dicek&lt;/i&gt;</source>
        <translation>Status: &lt;i&gt;Not checked yet&lt;/i&gt;</translation>
    </message>
    <message>
        <source>Detail status API akan muncul di sini...</source>
        <translation>The API status details will appear here...</translation>
    </message>
    <message>
        <source>🔄 Check API Status</source>
        <translation>🔄 Check API Status</translation>
    </message>
    <message>
        <source>💵 Cost Estimator</source>
        <translation>💵 Cost Estimator</translation>
    </message>
    <message>
        <source>Estimasi biaya untuk generate ebook:</source>
        <translation>Estimated cost of generating an ebook:</translation>
    </message>
    <message>
        <source>Tokens/Bab:</source>
        <translation>Tokens/Chapter:</translation>
    </message>
    <message>
        <source>🧮 Hitung Estimasi Biaya</source>
        <translation>🧮 Calculate Cost Estimate</translation>
    </message>
    <message>
        <source>Hasil estimasi biaya akan muncul di sini...</source>
        <translation>The cost estimate will appear here...</translation>
    </message>
    <message>
        <source>📈 Run terakhir: belum ada</source>
        <translation>📈 Last run: none yet</translation>
    </message>
    <message>
        <source>💡 Tips Hemat Biaya</source>
        <translation>💡 Cost-Saving Tips</translation>
    </message>
    <message>
        <source>💲 Referensi Harga (Per 1M Tokens)</source>
        <translation>💲 Price Reference (Per 1M Tokens)</translation>
    </message>
    <message>
        <source>Status: &lt;i&gt;⏳ Checking...&lt;/i&gt;</source>
        <translation>Status: &lt;i&gt;⏳ Checking...&lt;/i&gt;</translation>
    </message>
    <message>
        <source>&lt;br&gt;&lt;i&gt;💲 Harga per 1M token diisi sendiri: $%1 (input) / $%2 (output)&lt;/i&gt;</source>
        <translation>&lt;br&gt;&lt;i&gt;💲 Price per 1M tokens entered by you: $%1 (input) / $%2 (output)&lt;/i&gt;</translation>
    </message>
    <message>
        <source>📈 Run terakhir: %1 dari %2 bab ditulis, %3 kata</source>
        <translation>📈 Last run: %1 of %2 chapters written, %3 words</translation>
    </message>
    <message>
        <source> ⚠ %1 bab kurang dari sepertiga panjang yang dimungkinkan %2 token</source>
        <translation> ⚠ %1 chapters shorter than a third of the length %2 tokens allow</translation>
    </message>
    <message>
        <source>💸 Biaya buku ini: belum ada</source>
        <translation>💸 This book&apos;s cost: none yet</translation>
    </message>
    <message>
        <source>💸 Biaya buku ini: %1</source>
        <translation>💸 This book&apos;s cost: %1</translation>
    </message>
</context>
<context>
    <name>PageContext</name>
    <message>
        <source>⏹ Dihentikan</source>
        <translation>⏹ Stopped</translation>
    </message>
    <message>
        <source>Proses Berjalan</source>
        <translation>Process Running</translation>
    </message>
    <message>
        <source>Masih ada proses yang berjalan. Tunggu hingga selesai.</source>
        <translation>A process is still running. Wait until it finishes.</translation>
    </message>
    <message>
        <source>Dihentikan: pemeriksaan tidak selesai.</source>
        <translation>Stopped: the check did not finish.</translation>
    </message>
</context>
<context>
    <name>PreviewPage</name>
    <message>
        <source>✏️ Edit</source>
        <translation>✏️ Edit</translation>
    </message>
    <message>
        <source>🔄 Regenerate</source>
        <translation>🔄 Regenerate</translation>
    </message>
    <message>
        <source>⏩ Lanjutkan</source>
        <translation>⏩ Continue</translation>
    </message>
    <message>
        <source>Lanjutkan bab ini dari tempat teksnya berhenti (misalnya bab yang terpotong di batas token).</source>
        <translation>Continue this chapter from where its text stopped (for example a chapter cut off at the token limit).</translation>
    </message>
    <message>
        <source>🎨 Enhance</source>
        <translation>🎨 Enhance</translation>
    </message>
    <message>
        <source>✅ Improve</source>
        <translation>✅ Improve</translation>
    </message>
    <message>
        <source>🔧 Tools ▼</source>
        <translation>🔧 Tools ▼</translation>
    </message>
    <message>
        <source>💾 Export TXT</source>
        <translation>💾 Export TXT</translation>
    </message>
    <message>
        <source>🔄 Refresh</source>
        <translation>🔄 Refresh</translation>
    </message>
    <message>
        <source>Tidak Ada Proyek</source>
        <translation>No Project</translation>
    </message>
    <message>
        <source>Tidak ada proyek aktif!</source>
        <translation>No active project!</translation>
    </message>
    <message>
        <source>Tidak Ada Bab</source>
        <translation>No Chapter</translation>
    </message>
    <message>
        <source>Konten Kosong</source>
        <translation>Empty Content</translation>
    </message>
    <message>
        <source>Bab ini belum memiliki konten!</source>
        <translation>This chapter has no content yet!</translation>
    </message>
    <message>
        <source>Dihentikan: tidak ada hasil yang disimpan.</source>
        <translation>Stopped: no result was stored.</translation>
    </message>
    <message>
        <source>❌ %1 Bab %2 gagal!</source>
        <translation>❌ %1 Chapter %2 failed!</translation>
    </message>
    <message>
        <source>%1 Gagal</source>
        <translation>%1 Failed</translation>
    </message>
    <message>
        <source>⚠️ %1 Bab %2 terpotong di batas token!</source>
        <translation>⚠️ %1 Chapter %2 cut off at the token limit!</translation>
    </message>
    <message>
        <source>Balasan Terpotong</source>
        <translation>Reply Cut Off</translation>
    </message>
    <message>
        <source>Balasan model untuk Bab %1 terpotong di batas token, jadi teks bab tetap seperti semula.

Coba lagi dengan bab yang lebih pendek atau tipe enhancement lain.</source>
        <translation>The model&apos;s reply for Chapter %1 was cut off at the token limit, so the chapter text stays as it was.

Try again with a shorter chapter or another enhancement type.</translation>
    </message>
    <message>
        <source>Pilih bab yang ingin diedit!</source>
        <translation>Choose the chapter you want to edit!</translation>
    </message>
    <message>
        <source>Sukses</source>
        <translation>Success</translation>
    </message>
    <message>
        <source>Bab %1 berhasil diupdate!</source>
        <translation>Chapter %1 updated successfully!</translation>
    </message>
    <message>
        <source>File Tidak Tersimpan</source>
        <translation>File Not Saved</translation>
    </message>
    <message>
        <source>Bab %1 berhasil diupdate di memori, tetapi file kerja tidak bisa ditulis:
%2

Simpan proyek lewat File › Save Project agar perubahan tidak hilang.</source>
        <translation>Chapter %1 was updated in memory, but the working file could not be written:
%2

Save the project with File › Save Project so that the changes are not lost.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Error editing chapter: %1</source>
        <translation>Error editing chapter: %1</translation>
    </message>
    <message>
        <source>Pilih bab yang ingin di-regenerate!</source>
        <translation>Choose the chapter you want to regenerate!</translation>
    </message>
    <message>
        <source>Konfirmasi</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>Regenerate Bab %1?

Konten lama akan diganti dengan yang baru dari AI.

Lanjutkan?</source>
        <translation>Regenerate Chapter %1?

The old content will be replaced with new content from the AI.

Continue?</translation>
    </message>
    <message>
        <source>🔄 Sedang regenerate Bab %1...</source>
        <translation>🔄 Regenerating Chapter %1...</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>Error: %1</translation>
    </message>
    <message>
        <source>Pilih bab yang ingin dilanjutkan!</source>
        <translation>Choose the chapter you want to continue!</translation>
    </message>
    <message>
        <source>⏩ Melanjutkan Bab %1...</source>
        <translation>⏩ Continuing Chapter %1...</translation>
    </message>
    <message>
        <source>❌ Lanjutkan Bab %1 gagal!</source>
        <translation>❌ Continuing Chapter %1 failed!</translation>
    </message>
    <message>
        <source>Lanjutkan Gagal</source>
        <translation>Continue Failed</translation>
    </message>
    <message>
        <source>Bab %1 tidak berubah: model tidak memberi lanjutan.</source>
        <translation>Chapter %1 is unchanged: the model gave no continuation.</translation>
    </message>
    <message>
        <source>Bab %1 tidak berubah.

%2</source>
        <translation>Chapter %1 is unchanged.

%2</translation>
    </message>
    <message>
        <source>⚠️ Bab %1 dilanjutkan, masih terpotong.</source>
        <translation>⚠️ Chapter %1 continued, still cut off.</translation>
    </message>
    <message>
        <source>✅ Bab %1 selesai dilanjutkan!</source>
        <translation>✅ Chapter %1 continued to its end!</translation>
    </message>
    <message>
        <source>Bab %1 berhasil dilanjutkan di memori, tetapi file kerja tidak bisa ditulis:
%2

Simpan proyek lewat File › Save Project agar perubahan tidak hilang.</source>
        <translation>Chapter %1 was continued in memory, but the working file could not be written:
%2

Save the project with File › Save Project so that the changes are not lost.</translation>
    </message>
    <message>
        <source>Pilih bab yang ingin di-enhance!</source>
        <translation>Choose the chapter you want to enhance!</translation>
    </message>
    <message>
        <source>🎨 Enhancing content for Bab %1...</source>
        <translation>🎨 Enhancing content for Chapter %1...</translation>
    </message>
    <message>
        <source>Enhance</source>
        <translation>Enhance</translation>
    </message>
    <message>
        <source>✅ Bab %1 enhanced successfully!</source>
        <translation>✅ Chapter %1 enhanced successfully!</translation>
    </message>
    <message>
        <source>Success</source>
        <translation>Success</translation>
    </message>
    <message>
        <source>Bab %1 berhasil di-enhance dengan tipe: %2!

Content sekarang lebih rich dan engaging.</source>
        <translation>Chapter %1 enhanced successfully with type: %2!

The content is now richer and more engaging.</translation>
    </message>
    <message>
        <source>Bab %1 berhasil di-enhance di memori, tetapi file kerja tidak bisa ditulis:
%2

Simpan proyek lewat File › Save Project agar perubahan tidak hilang.</source>
        <translation>Chapter %1 was enhanced in memory, but the working file could not be written:
%2

Save the project with File › Save Project so that the changes are not lost.</translation>
    </message>
    <message>
        <source>Error enhancing content:
%1</source>
        <translation>Error enhancing content:
%1</translation>
    </message>
    <message>
        <source>Pilih bab yang ingin di-improve!</source>
        <translation>Choose the chapter you want to improve!</translation>
    </message>
    <message>
        <source>Quick Improve</source>
        <translation>Quick Improve</translation>
    </message>
    <message>
        <source>Improve readability &amp; grammar untuk Bab %1?

Akan memperbaiki:
✅ Grammar &amp; typos
✅ Sentence structure
✅ Flow &amp; transition

Lanjutkan?</source>
        <translation>Improve readability &amp; grammar for Chapter %1?

This will fix:
✅ Grammar &amp; typos
✅ Sentence structure
✅ Flow &amp; transition

Continue?</translation>
    </message>
    <message>
        <source>✅ Improving Bab %1...</source>
        <translation>✅ Improving Chapter %1...</translation>
    </message>
    <message>
        <source>Improve</source>
        <translation>Improve</translation>
    </message>
    <message>
        <source>✅ Bab %1 improved!</source>
        <translation>✅ Chapter %1 improved!</translation>
    </message>
    <message>
        <source>Bab %1 berhasil di-improve!</source>
        <translation>Chapter %1 improved successfully!</translation>
    </message>
    <message>
        <source>Bab %1 berhasil di-improve di memori, tetapi file kerja tidak bisa ditulis:
%2

Simpan proyek lewat File › Save Project agar perubahan tidak hilang.</source>
        <translation>Chapter %1 was improved in memory, but the working file could not be written:
%2

Save the project with File › Save Project so that the changes are not lost.</translation>
    </message>
    <message>
        <source>Error improving content:
%1</source>
        <translation>Error improving content:
%1</translation>
    </message>
    <message>
        <source>Simpan ke TXT</source>
        <translation>Save as TXT</translation>
    </message>
    <message>
        <source>Text Files (*.txt)</source>
        <translation>Text Files (*.txt)</translation>
    </message>
    <message>
        <source>Error saving file: %1</source>
        <translation>Error saving file: %1</translation>
    </message>
    <message>
        <source>File berhasil disimpan:
%1</source>
        <translation>File saved successfully:
%1</translation>
    </message>
    <message>
        <source>Model sedang berpikir… (%1 detik)</source>
        <translation>The model is thinking… (%1 seconds)</translation>
    </message>
    <message>
        <source>(Bab ini belum digenerate)</source>
        <translation>(This chapter has not been generated yet)</translation>
    </message>
    <message>
        <source> ✂ terpotong</source>
        <translation> ✂ cut off</translation>
    </message>
    <message>
        <source>👁️ Preview Konten Ebook</source>
        <translation>👁️ Ebook Content Preview</translation>
    </message>
    <message>
        <source>Pilih Bab:</source>
        <translation>Choose Chapter:</translation>
    </message>
    <message>
        <source>📖 Tampilan buku</source>
        <translation>📖 Book view</translation>
    </message>
    <message>
        <source>Tampilkan bab seperti di buku jadi: judul, daftar, tabel, kutipan dan penekanan dari Markdown-nya. Matikan untuk melihat teks aslinya.</source>
        <translation>Show the chapter as the finished book prints it: headings, lists, tables, quotes and emphasis from its Markdown. Turn off to see the raw text.</translation>
    </message>
    <message>
        <source>📝 Bab %1: %2 kata</source>
        <translation>📝 Chapter %1: %2 words</translation>
    </message>
    <message>
        <source> ⚠ kurang dari sepertiga panjang yang dimungkinkan %1 token (±%2 kata)</source>
        <translation> ⚠ shorter than a third of the length %1 tokens allow (±%2 words)</translation>
    </message>
    <message>
        <source> | Total buku: %1 kata</source>
        <translation> | Whole book: %1 words</translation>
    </message>
    <message>
        <source>✅ Bab %1 berhasil di-regenerate!</source>
        <translation>✅ Chapter %1 regenerated successfully!</translation>
    </message>
    <message>
        <source>Bab %1 berhasil di-regenerate!</source>
        <translation>Chapter %1 regenerated successfully!</translation>
    </message>
    <message>
        <source>%1 bukan bab: di sini hanya bisa dibaca dan diedit (✏️ Edit).</source>
        <translation>%1 is not a chapter: here it can only be read and edited (✏️ Edit).</translation>
    </message>
    <message>
        <source>Pendahuluan</source>
        <translation>Introduction</translation>
    </message>
    <message>
        <source>Penutup</source>
        <translation>Conclusion</translation>
    </message>
    <message>
        <source>%1 dikeluarkan dari buku.</source>
        <translation>%1 was taken out of the book.</translation>
    </message>
    <message>
        <source>%1 berhasil diupdate!</source>
        <translation>%1 updated successfully!</translation>
    </message>
    <message>
        <source>%1

File kerja tidak bisa ditulis:
%2

Simpan proyek lewat File › Save Project agar perubahan tidak hilang.</source>
        <translation>%1

The working file could not be written:
%2

Save the project with File › Save Project so that the changes are not lost.</translation>
    </message>
    <message>
        <source>📝 %1: %2 kata | Total buku: %3 kata</source>
        <translation>📝 %1: %2 words | Whole book: %3 words</translation>
    </message>
    <message>
        <source>⚠️ Bab %1 tidak bertambah: masih terpotong.</source>
        <translation>⚠️ Chapter %1 did not grow: still cut off.</translation>
    </message>
    <message>
        <source>Lanjutkan Tidak Menambah Teks</source>
        <translation>Continue Added No Text</translation>
    </message>
    <message>
        <source>Lanjutan dari model tidak menambah apa pun pada Bab %1, jadi bab tetap seperti semula dan tetap ditandai &quot;✂ terpotong&quot;.

Coba ⏩ Lanjutkan sekali lagi, atau selesaikan bab lewat ✏️ Edit.</source>
        <translation>The model&apos;s continuation added nothing to Chapter %1, so the chapter stays as it was and is still marked &quot;✂ cut off&quot;.

Try ⏩ Continue once more, or finish the chapter with ✏️ Edit.</translation>
    </message>
    <message>
        <source>📕 Sampul</source>
        <translation>📕 Cover</translation>
    </message>
    <message>
        <source>↩️ Versi Sebelumnya</source>
        <translation>↩️ Earlier Version</translation>
    </message>
    <message>
        <source>Pulihkan teks bab ini sebelum diubah (Edit, Enhance, Improve, Regenerate, Lanjutkan).</source>
        <translation>Restore this chapter&apos;s text from before it was changed (Edit, Enhance, Improve, Regenerate, Continue).</translation>
    </message>
    <message>
        <source>Pilih bab yang versinya ingin dipulihkan!</source>
        <translation>Choose the chapter whose version you want to restore!</translation>
    </message>
    <message>
        <source>Belum Ada Versi</source>
        <translation>No Versions Yet</translation>
    </message>
    <message>
        <source>Bab %1 belum punya versi sebelumnya.

Versi disimpan setiap kali teks bab diganti (Edit, Enhance, Improve, Regenerate, Lanjutkan).</source>
        <translation>Chapter %1 has no earlier version yet.

A version is kept every time the chapter&apos;s text is replaced (Edit, Enhance, Improve, Regenerate, Continue).</translation>
    </message>
    <message>
        <source>%1 · %2 · &quot;%3&quot; · %4 kata</source>
        <translation>%1 · %2 · &quot;%3&quot; · %4 words</translation>
    </message>
    <message>
        <source>Versi Bab %1: %2 (terbaru di atas). Versi yang dipilih menggantikan teks sekarang; teks sekarang disimpan sebagai versi.</source>
        <translation>Versions of Chapter %1: %2 (newest on top). The chosen version replaces the current text; the current text is kept as a version.</translation>
    </message>
    <message>
        <source>↩️ Bab %1 dipulihkan ke versi sebelumnya.</source>
        <translation>↩️ Chapter %1 restored to an earlier version.</translation>
    </message>
    <message>
        <source>Bab %1 dipulihkan di memori, tetapi file kerja tidak bisa ditulis:
%2

Simpan proyek lewat File › Save Project agar perubahan tidak hilang.</source>
        <translation>Chapter %1 was restored in memory, but the working file could not be written:
%2

Save the project with File › Save Project so that the changes are not lost.</translation>
    </message>
    <message>
        <source>%1 bukan bab: sampul hanya bisa dilihat di sini. Pilih bab untuk tindakan ini.</source>
        <translation>%1 is not a chapter: the cover can only be looked at here. Choose a chapter for this action.</translation>
    </message>
    <message>
        <source>Bab %1 tidak berubah: model tidak memberi teks baru.</source>
        <translation>Chapter %1 is unchanged: the model gave no new text.</translation>
    </message>
    <message>
        <source>

Alasan: %1</source>
        <translation>

Reason: %1</translation>
    </message>
</context>
<context>
    <name>PriceEntry</name>
    <message>
        <source>Input:</source>
        <translation>Input:</translation>
    </message>
    <message>
        <source>Output:</source>
        <translation>Output:</translation>
    </message>
    <message>
        <source>💾 Simpan Harga</source>
        <translation>💾 Save Price</translation>
    </message>
    <message>
        <source>💲 Harga %1 per 1M token (USD), diisi sendiri:</source>
        <translation>💲 Price of %1 per 1M tokens (USD), entered by you:</translation>
    </message>
    <message>
        <source>💲 Harga %1 tidak ada di tabel harga. Isi harga per 1M token (USD) agar biayanya bisa diestimasi:</source>
        <translation>💲 %1 has no price in the price table. Enter its price per 1M tokens (USD) so that its cost can be estimated:</translation>
    </message>
</context>
<context>
    <name>ProjectDialog</name>
    <message>
        <source>Tidak ada proyek tersimpan</source>
        <translation>No saved projects</translation>
    </message>
    <message>
        <source>Proyek Tersimpan</source>
        <translation>Saved Projects</translation>
    </message>
    <message>
        <source>📂 Proyek Ebook Tersimpan</source>
        <translation>📂 Saved Ebook Projects</translation>
    </message>
    <message>
        <source>Pilih proyek yang ingin dimuat:</source>
        <translation>Choose the project to load:</translation>
    </message>
    <message>
        <source>🔄 Refresh</source>
        <translation>🔄 Refresh</translation>
    </message>
    <message>
        <source>🗑️ Hapus</source>
        <translation>🗑️ Delete</translation>
    </message>
    <message>
        <source>❌ Batal</source>
        <translation>❌ Cancel</translation>
    </message>
    <message>
        <source>📂 Muat Proyek</source>
        <translation>📂 Load Project</translation>
    </message>
    <message>
        <source>Tidak Ada Pilihan</source>
        <translation>Nothing Chosen</translation>
    </message>
    <message>
        <source>Pilih proyek yang ingin dimuat!</source>
        <translation>Choose the project you want to load!</translation>
    </message>
    <message>
        <source>Pilih proyek yang ingin dihapus!</source>
        <translation>Choose the project you want to delete!</translation>
    </message>
    <message>
        <source>Konfirmasi Hapus</source>
        <translation>Confirm Delete</translation>
    </message>
    <message>
        <source>Hapus proyek ini?

File: %1

Tindakan ini tidak bisa dibatalkan!</source>
        <translation>Delete this project?

File: %1

This cannot be undone!</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Gagal menghapus proyek:
%1</source>
        <translation>Failed to delete the project:
%1</translation>
    </message>
    <message>
        <source>Sukses</source>
        <translation>Success</translation>
    </message>
    <message>
        <source>Proyek berhasil dihapus!</source>
        <translation>Project deleted successfully!</translation>
    </message>
    <message>
        <source>🔄 Simpanan otomatis (%1)</source>
        <translation>🔄 Automatic save (%1)</translation>
    </message>
    <message>
        <source>💾 %1</source>
        <translation>💾 %1</translation>
    </message>
</context>
<context>
    <name>ProjectMenu</name>
    <message>
        <source>Konfirmasi</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>Buat proyek baru?

Proyek saat ini akan ditutup.
Pastikan sudah disimpan!

Lanjutkan?</source>
        <translation>Create a new project?

The current project will be closed.
Make sure it has been saved!

Continue?</translation>
    </message>
    <message>
        <source>✅ Ready</source>
        <translation>✅ Ready</translation>
    </message>
    <message>
        <source>Proyek Baru</source>
        <translation>New Project</translation>
    </message>
    <message>
        <source>Proyek baru berhasil dibuat!</source>
        <translation>New project created successfully!</translation>
    </message>
    <message>
        <source>Tidak Ada Proyek</source>
        <translation>No Project</translation>
    </message>
    <message>
        <source>Tidak ada proyek aktif untuk disimpan!</source>
        <translation>There is no active project to save!</translation>
    </message>
    <message>
        <source>Simpan Proyek</source>
        <translation>Save Project</translation>
    </message>
    <message>
        <source>Nama proyek:</source>
        <translation>Project name:</translation>
    </message>
    <message>
        <source>Untitled</source>
        <translation>Untitled</translation>
    </message>
    <message>
        <source>Nama Sudah Dipakai</source>
        <translation>Name Already Used</translation>
    </message>
    <message>
        <source>Nama ini sudah dipakai oleh sebuah folder:

📁 %1

Simpan proyek dengan nama lain.</source>
        <translation>This name is already used by a folder:

📁 %1

Save the project under another name.</translation>
    </message>
    <message>
        <source>Konfirmasi Timpa</source>
        <translation>Confirm Overwrite</translation>
    </message>
    <message>
        <source>Proyek dengan nama ini sudah ada:

File: %1

Timpa proyek tersebut?</source>
        <translation>A project with this name already exists:

File: %1

Overwrite that project?</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Gagal menyimpan proyek:
%1</source>
        <translation>Failed to save the project:
%1</translation>
    </message>
    <message>
        <source>Sukses</source>
        <translation>Success</translation>
    </message>
    <message>
        <source>✅ Proyek berhasil disimpan!

📁 File: %1
📂 Lokasi: %2</source>
        <translation>✅ Project saved successfully!

📁 File: %1
📂 Location: %2</translation>
    </message>
    <message>
        <source>Muat proyek lain?

Proyek saat ini akan ditutup.
Pastikan sudah disimpan!

Lanjutkan?</source>
        <translation>Load another project?

The current project will be closed.
Make sure it has been saved!

Continue?</translation>
    </message>
    <message>
        <source>Gagal memuat proyek:
%1</source>
        <translation>Failed to load the project:
%1</translation>
    </message>
    <message>
        <source>✅ Proyek berhasil dimuat!

📄 Judul: %1
📚 Bab: %2</source>
        <translation>✅ Project loaded successfully!

📄 Title: %1
📚 Chapters: %2</translation>
    </message>
    <message>
        <source>N/A</source>
        <translation>N/A</translation>
    </message>
</context>
<context>
    <name>ResultDialog</name>
    <message>
        <source>✅ Close</source>
        <translation>✅ Close</translation>
    </message>
    <message>
        <source>Buang Hasil</source>
        <translation>Discard Result</translation>
    </message>
    <message>
        <source>Hasil ini belum disalin atau disimpan dan akan hilang bila dialog ditutup.

Tutup dan buang hasil ini?</source>
        <translation>This result has not been copied or saved and will be lost when the dialog closes.

Close and discard this result?</translation>
    </message>
</context>
<context>
    <name>SettingsPage</name>
    <message>
        <source>📚 Pengaturan Buku</source>
        <translation>📚 Book Settings</translation>
    </message>
    <message>
        <source>Bahasa buku:</source>
        <translation>Book language:</translation>
    </message>
    <message>
        <source>Sampul di PDF dan DOCX</source>
        <translation>Cover in PDF and DOCX</translation>
    </message>
    <message>
        <source>Halaman pertama PDF dan DOCX berisi sampul buku (seperti sampul EPUB), sebelum halaman judul.</source>
        <translation>The first page of the PDF and the DOCX holds the book&apos;s cover (like the EPUB&apos;s cover), before the title page.</translation>
    </message>
    <message>
        <source>Lanjutkan otomatis bab terpotong</source>
        <translation>Continue cut-off chapters automatically</translation>
    </message>
    <message>
        <source>Bab yang terpotong di batas token langsung dilanjutkan di Step 4, paling banyak %1 kali, sebelum pindah ke bab berikutnya.</source>
        <translation>A chapter cut off at the token limit is continued at once in Step 4, at most %1 times, before moving on to the next chapter.</translation>
    </message>
    <message>
        <source>Konteks antarbab</source>
        <translation>Context across chapters</translation>
    </message>
    <message>
        <source>Setiap bab ditulis dengan judul buku, daftar isi lengkap dan (bila bab ditulis satu per satu) ringkasan bab sebelumnya, agar bab tidak saling mengulang. Menambah token di setiap permintaan.</source>
        <translation>Every chapter is written with the book&apos;s title, the whole table of contents and (when chapters are written one at a time) a summary of the chapter before, so that chapters do not repeat each other. Adds tokens to every request.</translation>
    </message>
    <message>
        <source>Bahasa menu, tombol dan dialog jendela ini. Berlaku setelah aplikasi dimulai ulang.</source>
        <translation>The language of this window&apos;s menus, buttons and dialogs. Applies after the application is restarted.</translation>
    </message>
    <message>
        <source>

🌐 Bahasa antarmuka yang baru berlaku setelah aplikasi dimulai ulang.</source>
        <translation>

🌐 The new interface language applies after the application is restarted.</translation>
    </message>
    <message>
        <source>⚙️ Pengaturan Aplikasi</source>
        <translation>⚙️ Application Settings</translation>
    </message>
    <message>
        <source>🔑 OpenAI API Settings</source>
        <translation>🔑 OpenAI API Settings</translation>
    </message>
    <message>
        <source>OpenAI API Key:</source>
        <translation>OpenAI API Key:</translation>
    </message>
    <message>
        <source>Tampilkan API Key</source>
        <translation>Show API Key</translation>
    </message>
    <message>
        <source>API Base URL:</source>
        <translation>API Base URL:</translation>
    </message>
    <message>
        <source>Alamat layanan yang kompatibel dengan OpenAI, misalnya http://localhost:11434/v1 untuk server lokal. Server di komputer ini tidak memerlukan API key.</source>
        <translation>The address of an OpenAI-compatible service, for example http://localhost:11434/v1 for a local server. A server on this computer needs no API key.</translation>
    </message>
    <message>
        <source>Pilih model, atau ketik nama model lain.</source>
        <translation>Choose a model, or type the name of another model.</translation>
    </message>
    <message>
        <source>Model AI:</source>
        <translation>AI Model:</translation>
    </message>
    <message>
        <source>🔄 Ambil Daftar Model</source>
        <translation>🔄 Fetch Model List</translation>
    </message>
    <message>
        <source>Isi daftar model dari layanan di Base URL di atas (GET /models).</source>
        <translation>Fill the model list from the service at the Base URL above (GET /models).</translation>
    </message>
    <message>
        <source>Max Tokens per Bab:</source>
        <translation>Max Tokens per Chapter:</translation>
    </message>
    <message>
        <source>Temperature (Kreativitas):</source>
        <translation>Temperature (Creativity):</translation>
    </message>
    <message>
        <source>Token tambahan untuk model yang berpikir dulu (penalaran tersembunyi) sebelum menulis. Hanya dipakai untuk model yang melaporkan token penalaran; model lain tidak terpengaruh.</source>
        <translation>Extra tokens for models that think first (hidden reasoning) before writing. Only used for models that report reasoning tokens; other models are not affected.</translation>
    </message>
    <message>
        <source>Cadangan token penalaran:</source>
        <translation>Reasoning token allowance:</translation>
    </message>
    <message>
        <source>✍️ Pengaturan Penulisan</source>
        <translation>✍️ Writing Settings</translation>
    </message>
    <message>
        <source>Gaya Penulisan:</source>
        <translation>Writing Style:</translation>
    </message>
    <message>
        <source>Bab yang ditulis bersamaan di Step 4 (1 = satu per satu). Lebih cepat, tetapi API key dengan rate limit rendah bisa kena 429; jumlahnya lalu diturunkan otomatis.</source>
        <translation>Chapters written at the same time in Step 4 (1 = one at a time). Faster, but an API key with a low rate limit can get 429s; the number is then lowered automatically.</translation>
    </message>
    <message>
        <source>Bab paralel:</source>
        <translation>Parallel chapters:</translation>
    </message>
    <message>
        <source>Auto-save draft setiap bab</source>
        <translation>Auto-save draft after every chapter</translation>
    </message>
    <message>
        <source>Tampilkan teks saat ditulis</source>
        <translation>Show text as it is written</translation>
    </message>
    <message>
        <source>Bab, enrich, polish dan tools diterima sedikit demi sedikit: Preview menampilkan bab yang sedang ditulis. Bab yang terputus di tengah jalan disimpan dengan tanda terpotong.</source>
        <translation>Chapters, enrich, polish and tools are received bit by bit: Preview shows the chapter being written. A chapter that breaks off half-way is saved with a cut-off mark.</translation>
    </message>
    <message>
        <source>💾 Simpan Pengaturan</source>
        <translation>💾 Save Settings</translation>
    </message>
    <message>
        <source>http:// tanpa enkripsi akan mengirim API key apa adanya, jadi hanya boleh ke server di komputer ini (localhost, 127.0.0.1, ::1). Untuk alamat lain gunakan https://.</source>
        <translation>Unencrypted http:// would send the API key as it is, so it may only go to a server on this computer (localhost, 127.0.0.1, ::1). For any other address use https://.</translation>
    </message>
    <message>
        <source>Alamat harus berupa URL http:// atau https:// lengkap, tanpa nama pengguna atau kata sandi, tanpa ?query dan tanpa #fragmen.</source>
        <translation>The address must be a complete http:// or https:// URL, without a user name or password, without a ?query and without a #fragment.</translation>
    </message>
    <message>
        <source>Base URL Ditolak</source>
        <translation>Base URL Refused</translation>
    </message>
    <message>
        <source>❌ Base URL tidak bisa dipakai:
%1

%2

Pengaturan belum disimpan.</source>
        <translation>❌ The Base URL cannot be used:
%1

%2

The settings have not been saved.</translation>
    </message>
    <message>
        <source>Model Kosong</source>
        <translation>Empty Model</translation>
    </message>
    <message>
        <source>❌ Nama model tidak boleh kosong!

Pengaturan belum disimpan.</source>
        <translation>❌ The model name must not be empty!

The settings have not been saved.</translation>
    </message>
    <message>
        <source>Sukses</source>
        <translation>Success</translation>
    </message>
    <message>
        <source>✅ Pengaturan berhasil disimpan!

🤖 AI Engine siap digunakan!</source>
        <translation>✅ Settings saved successfully!

🤖 AI Engine ready to use!</translation>
    </message>
    <message>
        <source>✅ Settings saved &amp; AI ready!</source>
        <translation>✅ Settings saved &amp; AI ready!</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>⚠️ Settings tersimpan, tapi API key mungkin tidak valid.

Pastikan API key Anda benar.</source>
        <translation>⚠️ Settings saved, but the API key may not be valid.

Make sure your API key is correct.</translation>
    </message>
    <message>
        <source>⚠️ Settings saved, check API key</source>
        <translation>⚠️ Settings saved, check API key</translation>
    </message>
    <message>
        <source>🔄 Mengambil daftar model dari layanan...</source>
        <translation>🔄 Fetching the model list from the service...</translation>
    </message>
    <message>
        <source>Daftar model tidak diubah.</source>
        <translation>The model list was not changed.</translation>
    </message>
    <message>
        <source>Daftar Model</source>
        <translation>Model List</translation>
    </message>
    <message>
        <source>✅ %1 model dari layanan dimuat ke daftar.</source>
        <translation>✅ %1 models from the service loaded into the list.</translation>
    </message>
    <message>
        <source>⚠️ Daftar model tidak bisa diambil</source>
        <translation>⚠️ The model list could not be fetched</translation>
    </message>
    <message>
        <source>Layanan di %1 tidak mencantumkan model chat apa pun.

%2</source>
        <translation>The service at %1 lists no chat model at all.

%2</translation>
    </message>
    <message>
        <source>Layanan di %1 tidak menyediakan daftar model (GET /models).

%2 Ketik nama model secara manual.</source>
        <translation>The service at %1 offers no model list (GET /models).

%2 Type the model name by hand.</translation>
    </message>
    <message>
        <source>Layanan di %1 menolak API key (HTTP 401).

%2 Periksa API key, simpan, lalu coba lagi.</source>
        <translation>The service at %1 refused the API key (HTTP 401).

%2 Check the API key, save, then try again.</translation>
    </message>
    <message>
        <source>Daftar model dari %1 tidak bisa diambil:
%2

%3</source>
        <translation>The model list from %1 could not be fetched:
%2

%3</translation>
    </message>
    <message>
        <source>API Key untuk %1 (tidak wajib):</source>
        <translation>API Key for %1 (optional):</translation>
    </message>
    <message>
        <source>Server di komputer ini tidak memerlukan API key</source>
        <translation>A server on this computer needs no API key</translation>
    </message>
    <message>
        <source>API Key untuk %1:</source>
        <translation>API Key for %1:</translation>
    </message>
    <message>
        <source>API key dari layanan %1</source>
        <translation>API key of the service %1</translation>
    </message>
    <message>
        <source>API Key untuk %1</source>
        <translation>API Key for %1</translation>
    </message>
    <message>
        <source>Layanan di %1 memerlukan API key-nya sendiri.
API key layanan lain tidak dikirim ke alamat ini.

API key untuk %1:</source>
        <translation>The service at %1 needs its own API key.
API keys of other services are not sent to this address.

API key for %1:</translation>
    </message>
    <message>
        <source>🌐 Bahasa antarmuka: %1</source>
        <translation>🌐 Interface language: %1</translation>
    </message>
    <message>
        <source>Bahasa tulisan buku: permintaan ke model meminta teks dalam bahasa ini, dan buku jadi menyatakannya di EPUB serta di metadata PDF dan DOCX. Pembaca e-book memakainya untuk huruf, pemenggalan kata dan suara.</source>
        <translation>The language the book is written in: the requests ask the model for text in it, and the finished book declares it in the EPUB and in the PDF and DOCX metadata. E-book readers use it for fonts, hyphenation and voice.</translation>
    </message>
    <message>
        <source>Penulis yang diisikan untuk setiap buku baru; bisa diubah per buku di Wizard.</source>
        <translation>The author every new book starts with; it can be changed for each book in the Wizard.</translation>
    </message>
    <message>
        <source>Nama penulis default:</source>
        <translation>Default author name:</translation>
    </message>
    <message>
        <source>Bab dimulai di halaman kanan (PDF)</source>
        <translation>Chapters start on a right-hand page (PDF)</translation>
    </message>
    <message>
        <source>Setiap bab PDF dimulai di halaman bernomor ganjil, seperti buku cetak; halaman sebelumnya dibiarkan kosong bila perlu.</source>
        <translation>Every chapter of the PDF starts on an odd-numbered page, as in a printed book; the page before is left blank when needed.</translation>
    </message>
    <message>
        <source>%1 (berhenti %2)</source>
        <translation>%1 (shut down %2)</translation>
    </message>
    <message>
        <source>✅ Model %1 disimpan.</source>
        <translation>✅ Model %1 saved.</translation>
    </message>
</context>
<context>
    <name>TaskRunner</name>
    <message>
        <source>Proses Berjalan</source>
        <translation>Process Running</translation>
    </message>
    <message>
        <source>Masih ada proses yang berjalan. Tunggu hingga selesai.</source>
        <translation>A process is still running. Wait until it finishes.</translation>
    </message>
</context>
<context>
    <name>ToolsMenu</name>
    <message>
        <source> (terpotong)</source>
        <translation> (cut off)</translation>
    </message>
    <message>
        <source>⚠️ %1 terpotong di batas token: teks di dialog tidak lengkap.</source>
        <translation>⚠️ %1 cut off at the token limit: the text in the dialog is incomplete.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Gagal generate summary!</source>
        <translation>Failed to generate summary!</translation>
    </message>
    <message>
        <source>Summary Bab %1</source>
        <translation>Summary of Chapter %1</translation>
    </message>
    <message>
        <source>Summary - Bab %1</source>
        <translation>Summary - Chapter %1</translation>
    </message>
    <message>
        <source>📋 Copy to Clipboard</source>
        <translation>📋 Copy to Clipboard</translation>
    </message>
    <message>
        <source>➕ Append to Chapter</source>
        <translation>➕ Append to Chapter</translation>
    </message>
    <message>
        <source>✅ Summary generated!</source>
        <translation>✅ Summary generated!</translation>
    </message>
    <message>
        <source>Gagal translate!</source>
        <translation>Translation failed!</translation>
    </message>
    <message>
        <source>Terjemahan Bab %1</source>
        <translation>Translation of Chapter %1</translation>
    </message>
    <message>
        <source>Translated - Bab %1 (%2)</source>
        <translation>Translated - Chapter %1 (%2)</translation>
    </message>
    <message>
        <source>💾 Save as New Chapter</source>
        <translation>💾 Save as New Chapter</translation>
    </message>
    <message>
        <source>📋 Copy</source>
        <translation>📋 Copy</translation>
    </message>
    <message>
        <source>✅ Translation complete!</source>
        <translation>✅ Translation complete!</translation>
    </message>
    <message>
        <source>=== BAB %1 ===
</source>
        <translation>=== CHAPTER %1 ===
</translation>
    </message>
    <message>
        <source>⏹️ Generate all summaries dihentikan; belum ada summary.</source>
        <translation>⏹️ Generate all summaries stopped; no summary yet.</translation>
    </message>
    <message>
        <source>Gagal generate summaries!</source>
        <translation>Failed to generate summaries!</translation>
    </message>
    <message>
        <source>✅ Berhasil generate %1 summaries!

</source>
        <translation>✅ Generated %1 summaries successfully!

</translation>
    </message>
    <message>
        <source>Summary hanya ada di dialog ini; simpan ke file agar tidak hilang.

</source>
        <translation>The summaries exist only in this dialog; save them to a file so that they are not lost.

</translation>
    </message>
    <message>
        <source>%1 dari %2 summary</source>
        <translation>%1 of %2 summaries</translation>
    </message>
    <message>
        <source>All Summaries</source>
        <translation>All Summaries</translation>
    </message>
    <message>
        <source>💾 Save to File</source>
        <translation>💾 Save to File</translation>
    </message>
    <message>
        <source>⏹️ Dihentikan: %1 summaries sudah dibuat.</source>
        <translation>⏹️ Stopped: %1 summaries have been made.</translation>
    </message>
    <message>
        <source>✅ All summaries generated!</source>
        <translation>✅ All summaries generated!</translation>
    </message>
    <message>
        <source>Gagal generate marketing copy!</source>
        <translation>Failed to generate marketing copy!</translation>
    </message>
    <message>
        <source>Marketing copy</source>
        <translation>Marketing copy</translation>
    </message>
    <message>
        <source>Marketing Copy</source>
        <translation>Marketing Copy</translation>
    </message>
    <message>
        <source>📋 Copy All</source>
        <translation>📋 Copy All</translation>
    </message>
    <message>
        <source>✅ Marketing copy generated!</source>
        <translation>✅ Marketing copy generated!</translation>
    </message>
    <message>
        <source>Gagal generate intro &amp; conclusion!</source>
        <translation>Failed to generate intro &amp; conclusion!</translation>
    </message>
    <message>
        <source>✅ Intro &amp; Conclusion generated!</source>
        <translation>✅ Intro &amp; Conclusion generated!</translation>
    </message>
    <message>
        <source>Intro &amp; Conclusion generated</source>
        <translation>Intro &amp; Conclusion generated</translation>
    </message>
    <message>
        <source>⚠️ Introduction generated; conclusion gagal!</source>
        <translation>⚠️ Introduction generated; conclusion failed!</translation>
    </message>
    <message>
        <source>Introduction generated; conclusion failed</source>
        <translation>Introduction generated; conclusion failed</translation>
    </message>
    <message>
        <source>⚠️ Conclusion generated; introduction gagal!</source>
        <translation>⚠️ Conclusion generated; introduction failed!</translation>
    </message>
    <message>
        <source>Conclusion generated; introduction failed</source>
        <translation>Conclusion generated; introduction failed</translation>
    </message>
    <message>
        <source>Intro &amp; Conclusion</source>
        <translation>Intro &amp; Conclusion</translation>
    </message>
    <message>
        <source>Introduction &amp; Conclusion</source>
        <translation>Introduction &amp; Conclusion</translation>
    </message>
    <message>
        <source>Copied</source>
        <translation>Copied</translation>
    </message>
    <message>
        <source>✅ Text copied to clipboard!</source>
        <translation>✅ Text copied to clipboard!</translation>
    </message>
    <message>
        <source>
CHAPTER SUMMARY
</source>
        <translation>
CHAPTER SUMMARY
</translation>
    </message>
    <message>
        <source>Success</source>
        <translation>Success</translation>
    </message>
    <message>
        <source>✅ Summary appended to Bab %1!</source>
        <translation>✅ Summary appended to Chapter %1!</translation>
    </message>
    <message>
        <source>File Tidak Tersimpan</source>
        <translation>File Not Saved</translation>
    </message>
    <message>
        <source>Summary ditambahkan ke Bab %1 di memori, tetapi file kerja tidak bisa ditulis:
%2

Simpan proyek lewat File › Save Project agar perubahan tidak hilang.</source>
        <translation>The summary was added to Chapter %1 in memory, but the working file could not be written:
%2

Save the project with File › Save Project so that the changes are not lost.</translation>
    </message>
    <message>
        <source>Error appending summary: %1</source>
        <translation>Error appending summary: %1</translation>
    </message>
    <message>
        <source>Save Summaries</source>
        <translation>Save Summaries</translation>
    </message>
    <message>
        <source>✅ Summaries saved to:
%1</source>
        <translation>✅ Summaries saved to:
%1</translation>
    </message>
    <message>
        <source>Summaries saved to: %1</source>
        <translation>Summaries saved to: %1</translation>
    </message>
    <message>
        <source>Save Translated Chapter</source>
        <translation>Save Translated Chapter</translation>
    </message>
    <message>
        <source>✅ Translated chapter saved to:
%1</source>
        <translation>✅ Translated chapter saved to:
%1</translation>
    </message>
    <message>
        <source>Translated chapter saved: %1</source>
        <translation>Translated chapter saved: %1</translation>
    </message>
    <message>
        <source>Save Marketing Copy</source>
        <translation>Save Marketing Copy</translation>
    </message>
    <message>
        <source>✅ Marketing copy saved to:
%1</source>
        <translation>✅ Marketing copy saved to:
%1</translation>
    </message>
    <message>
        <source>Marketing copy saved: %1</source>
        <translation>Marketing copy saved: %1</translation>
    </message>
    <message>
        <source>Save Intro &amp; Conclusion</source>
        <translation>Save Intro &amp; Conclusion</translation>
    </message>
    <message>
        <source>✅ Intro &amp; Conclusion saved to:
%1</source>
        <translation>✅ Intro &amp; Conclusion saved to:
%1</translation>
    </message>
    <message>
        <source>Intro &amp; Conclusion saved: %1</source>
        <translation>Intro &amp; Conclusion saved: %1</translation>
    </message>
    <message>
        <source>Text Files (*.txt)</source>
        <translation>Text Files (*.txt)</translation>
    </message>
    <message>
        <source>Error saving file: %1</source>
        <translation>Error saving file: %1</translation>
    </message>
    <message>
        <source>Saved</source>
        <translation>Saved</translation>
    </message>
    <message>
        <source>📝 Generate Summary</source>
        <translation>📝 Generate Summary</translation>
    </message>
    <message>
        <source>🌍 Translate Chapter</source>
        <translation>🌍 Translate Chapter</translation>
    </message>
    <message>
        <source>📋 Generate ALL Summaries</source>
        <translation>📋 Generate ALL Summaries</translation>
    </message>
    <message>
        <source>📢 Generate Marketing Copy</source>
        <translation>📢 Generate Marketing Copy</translation>
    </message>
    <message>
        <source>📖 Generate Intro &amp; Conclusion</source>
        <translation>📖 Generate Intro &amp; Conclusion</translation>
    </message>
    <message>
        <source>Dihentikan: tidak ada hasil yang disimpan.</source>
        <translation>Stopped: no result was stored.</translation>
    </message>
    <message>
        <source>Pilih bab yang ingin di-summarize!</source>
        <translation>Choose the chapter you want to summarize!</translation>
    </message>
    <message>
        <source>📝 Generating summary for Bab %1...</source>
        <translation>📝 Generating summary for Chapter %1...</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>Error: %1</translation>
    </message>
    <message>
        <source>Pilih bab yang ingin ditranslate!</source>
        <translation>Choose the chapter you want to translate!</translation>
    </message>
    <message>
        <source>Select Language</source>
        <translation>Select Language</translation>
    </message>
    <message>
        <source>Translate ke bahasa:</source>
        <translation>Translate into:</translation>
    </message>
    <message>
        <source>🌍 Translating Bab %1 to %2...</source>
        <translation>🌍 Translating Chapter %1 to %2...</translation>
    </message>
    <message>
        <source>Tidak Ada Proyek</source>
        <translation>No Project</translation>
    </message>
    <message>
        <source>Tidak ada proyek aktif!</source>
        <translation>No active project!</translation>
    </message>
    <message>
        <source>Tidak Ada Konten</source>
        <translation>No Content</translation>
    </message>
    <message>
        <source>Generate konten bab dulu!</source>
        <translation>Generate the chapters&apos; content first!</translation>
    </message>
    <message>
        <source>Generate All Summaries</source>
        <translation>Generate All Summaries</translation>
    </message>
    <message>
        <source>Generate summary untuk semua %1 bab?

⏱️ Proses ini memakan waktu beberapa menit.
💵 Akan menggunakan API credits.

Lanjutkan?</source>
        <translation>Generate a summary for all %1 chapters?

⏱️ This takes a few minutes.
💵 It will use API credits.

Continue?</translation>
    </message>
    <message>
        <source>📝 Generating all summaries...</source>
        <translation>📝 Generating all summaries...</translation>
    </message>
    <message>
        <source>⏹️ Cancel</source>
        <translation>⏹️ Cancel</translation>
    </message>
    <message>
        <source>Berhenti setelah bab yang sedang diringkas; summary yang sudah jadi tetap ditampilkan.</source>
        <translation>Stop after the chapter being summarized; the summaries already made are still shown.</translation>
    </message>
    <message>
        <source>⏹️ Menghentikan setelah bab yang sedang diringkas...</source>
        <translation>⏹️ Stopping after the chapter being summarized...</translation>
    </message>
    <message>
        <source>Tidak Ada TOC</source>
        <translation>No TOC</translation>
    </message>
    <message>
        <source>Generate daftar isi dulu!</source>
        <translation>Generate the table of contents first!</translation>
    </message>
    <message>
        <source>Generate Marketing Copy</source>
        <translation>Generate Marketing Copy</translation>
    </message>
    <message>
        <source>Generate marketing materials untuk ebook ini?

Akan membuat:
✅ Product Description
✅ Tagline
✅ Bullet Points
✅ Email Subject Lines
✅ Social Media Posts

Lanjutkan?</source>
        <translation>Generate marketing materials for this ebook?

This will create:
✅ Product Description
✅ Tagline
✅ Bullet Points
✅ Email Subject Lines
✅ Social Media Posts

Continue?</translation>
    </message>
    <message>
        <source>📢 Generating marketing copy...</source>
        <translation>📢 Generating marketing copy...</translation>
    </message>
    <message>
        <source>Generate Intro &amp; Conclusion</source>
        <translation>Generate Intro &amp; Conclusion</translation>
    </message>
    <message>
        <source>Generate Introduction dan Conclusion untuk ebook?

✅ Professional Introduction (400-600 words)
✅ Powerful Conclusion (300-500 words)

Lanjutkan?</source>
        <translation>Generate the Introduction and Conclusion for the ebook?

✅ Professional Introduction (400-600 words)
✅ Powerful Conclusion (300-500 words)

Continue?</translation>
    </message>
    <message>
        <source>📖 Generating intro &amp; conclusion...</source>
        <translation>📖 Generating intro &amp; conclusion...</translation>
    </message>
    <message>
        <source>📖 Masukkan ke buku</source>
        <translation>📖 Put into the book</translation>
    </message>
    <message>
        <source>Tidak ada teks untuk dimasukkan ke buku.

Pendahuluan ditulis di bawah &quot;%1&quot; dan penutup di bawah &quot;%2&quot;.</source>
        <translation>There is no text to put into the book.

The introduction is written under &quot;%1&quot; and the conclusion under &quot;%2&quot;.</translation>
    </message>
    <message>
        <source>Pendahuluan</source>
        <translation>Introduction</translation>
    </message>
    <message>
        <source>Penutup</source>
        <translation>Conclusion</translation>
    </message>
    <message>
        <source>Sukses</source>
        <translation>Success</translation>
    </message>
    <message>
        <source>✅ %1 dimasukkan ke buku: dicetak sebelum Bab 1 dan sesudah bab terakhir, dan bisa dibaca serta diedit di Preview.</source>
        <translation>✅ %1 put into the book: printed before Chapter 1 and after the last chapter, and it can be read and edited in Preview.</translation>
    </message>
    <message>
        <source>%1 dimasukkan ke buku di memori, tetapi file kerja tidak bisa ditulis:
%2

Simpan proyek lewat File › Save Project agar perubahan tidak hilang.</source>
        <translation>%1 was put into the book in memory, but the working file could not be written:
%2

Save the project with File › Save Project so that the changes are not lost.</translation>
    </message>
    <message>
        <source>Gagal generate conclusion!</source>
        <translation>Failed to generate the conclusion!</translation>
    </message>
    <message>
        <source>Introduction yang berhasil tetap ditampilkan.</source>
        <translation>The introduction that succeeded is shown all the same.</translation>
    </message>
    <message>
        <source>Gagal generate introduction!</source>
        <translation>Failed to generate the introduction!</translation>
    </message>
    <message>
        <source>Conclusion yang berhasil tetap ditampilkan.</source>
        <translation>The conclusion that succeeded is shown all the same.</translation>
    </message>
    <message>
        <source>❌ Error!</source>
        <translation>❌ Error!</translation>
    </message>
</context>
<context>
    <name>WizardPage</name>
    <message>
        <source>N/A</source>
        <translation>N/A</translation>
    </message>
    <message>
        <source>
&lt;b&gt;Niche Utama:&lt;/b&gt; </source>
        <translation>
&lt;b&gt;Main Niche:&lt;/b&gt; </translation>
    </message>
    <message>
        <source>&lt;br&gt;&lt;br&gt;
&lt;b&gt;Sub-Niche:&lt;/b&gt;&lt;br&gt;
</source>
        <translation>&lt;br&gt;&lt;br&gt;
&lt;b&gt;Sub-Niches:&lt;/b&gt;&lt;br&gt;
</translation>
    </message>
    <message>
        <source>&lt;br&gt;
&lt;b&gt;Target Audiens:&lt;/b&gt;&lt;br&gt;
</source>
        <translation>&lt;br&gt;
&lt;b&gt;Target Audience:&lt;/b&gt;&lt;br&gt;
</translation>
    </message>
    <message>
        <source>&lt;br&gt;&lt;br&gt;
&lt;b&gt;SEO Keywords:&lt;/b&gt;&lt;br&gt;
</source>
        <translation>&lt;br&gt;&lt;br&gt;
&lt;b&gt;SEO Keywords:&lt;/b&gt;&lt;br&gt;
</translation>
    </message>
    <message>
        <source>📌 STEP 1: Generate Judul Ebook</source>
        <translation>📌 STEP 1: Generate Ebook Titles</translation>
    </message>
    <message>
        <source>Masukkan ide ebook Anda:</source>
        <translation>Enter your ebook idea:</translation>
    </message>
    <message>
        <source>Contoh: cara sukses berbisnis online untuk pemula</source>
        <translation>Example: how to succeed in online business for beginners</translation>
    </message>
    <message>
        <source>Jumlah judul:</source>
        <translation>Number of titles:</translation>
    </message>
    <message>
        <source>🤖 Generate Judul</source>
        <translation>🤖 Generate Titles</translation>
    </message>
    <message>
        <source>📊 STEP 2: Pilih Judul &amp; Analisis Niche</source>
        <translation>📊 STEP 2: Choose a Title &amp; Analyze the Niche</translation>
    </message>
    <message>
        <source>✅ Pilih Judul &amp; Analisis</source>
        <translation>✅ Choose Title &amp; Analyze</translation>
    </message>
    <message>
        <source>Hasil analisis niche akan muncul di sini...</source>
        <translation>The niche analysis will appear here...</translation>
    </message>
    <message>
        <source>📚 STEP 3: Generate Daftar Isi (TOC)</source>
        <translation>📚 STEP 3: Generate Table of Contents (TOC)</translation>
    </message>
    <message>
        <source>Jumlah bab:</source>
        <translation>Number of chapters:</translation>
    </message>
    <message>
        <source>📋 Generate Daftar Isi</source>
        <translation>📋 Generate Table of Contents</translation>
    </message>
    <message>
        <source>✍️ STEP 4: Generate Semua Bab</source>
        <translation>✍️ STEP 4: Generate All Chapters</translation>
    </message>
    <message>
        <source>Tambahkan Tabel</source>
        <translation>Add Tables</translation>
    </message>
    <message>
        <source>Tambahkan Kutipan</source>
        <translation>Add Quotes</translation>
    </message>
    <message>
        <source>🚀 Generate Semua Bab (Proses Panjang!)</source>
        <translation>🚀 Generate All Chapters (Long Process!)</translation>
    </message>
    <message>
        <source>📦 STEP 5: Kompilasi Ebook</source>
        <translation>📦 STEP 5: Compile Ebook</translation>
    </message>
    <message>
        <source>Format output:</source>
        <translation>Output format:</translation>
    </message>
    <message>
        <source>📥 Compile Ebook</source>
        <translation>📥 Compile Ebook</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>❌ Masukkan ide ebook terlebih dahulu!</source>
        <translation>❌ Enter an ebook idea first!</translation>
    </message>
    <message>
        <source>❌ Ide terlalu pendek!

Jelaskan lebih detail tentang ebook yang ingin Anda buat.</source>
        <translation>❌ The idea is too short!

Describe the ebook you want to make in more detail.</translation>
    </message>
    <message>
        <source>🔄 Generating titles...</source>
        <translation>🔄 Generating titles...</translation>
    </message>
    <message>
        <source>❌ Error generating titles:

%1</source>
        <translation>❌ Error generating titles:

%1</translation>
    </message>
    <message>
        <source>❌ Error!</source>
        <translation>❌ Error!</translation>
    </message>
    <message>
        <source>Tidak Ada Pilihan</source>
        <translation>Nothing Chosen</translation>
    </message>
    <message>
        <source>Silakan pilih salah satu judul dari list!</source>
        <translation>Please choose one of the titles in the list!</translation>
    </message>
    <message>
        <source>📊 Sedang analisis niche...</source>
        <translation>📊 Analyzing the niche...</translation>
    </message>
    <message>
        <source>📚 Sedang membuat daftar isi...</source>
        <translation>📚 Making the table of contents...</translation>
    </message>
    <message>
        <source>Konfirmasi</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>Proses ini akan memakan waktu lama (5-30 menit).

Pastikan:
✅ Koneksi internet stabil
✅ API key memiliki saldo cukup
✅ Laptop tidak sleep mode

Lanjutkan?</source>
        <translation>This process takes a long time (5-30 minutes).

Make sure:
✅ The internet connection is stable
✅ The API key has enough balance
✅ The laptop does not go to sleep

Continue?</translation>
    </message>
    <message>
        <source>✍️ Sedang menulis semua bab...</source>
        <translation>✍️ Writing all chapters...</translation>
    </message>
    <message>
        <source>Data Tidak Lengkap</source>
        <translation>Incomplete Data</translation>
    </message>
    <message>
        <source>Proyek tidak lengkap!

Yang kurang:
</source>
        <translation>The project is incomplete!

Missing:
</translation>
    </message>
    <message>
        <source>📦 Sedang kompilasi ebook (%1)...</source>
        <translation>📦 Compiling the ebook (%1)...</translation>
    </message>
    <message>
        <source>✅ Judul berhasil digenerate!</source>
        <translation>✅ Titles generated successfully!</translation>
    </message>
    <message>
        <source>Sukses</source>
        <translation>Success</translation>
    </message>
    <message>
        <source>Judul berhasil digenerate!

Pilih salah satu dari list.</source>
        <translation>Titles generated successfully!

Choose one from the list.</translation>
    </message>
    <message>
        <source>✅ Analisis niche selesai!</source>
        <translation>✅ Niche analysis done!</translation>
    </message>
    <message>
        <source>✅ Daftar isi berhasil dibuat!</source>
        <translation>✅ Table of contents made successfully!</translation>
    </message>
    <message>
        <source>Daftar isi berhasil dibuat!

Lanjut ke Step 4.</source>
        <translation>Table of contents made successfully!

Go on to Step 4.</translation>
    </message>
    <message>
        <source>✅ Semua bab berhasil ditulis!</source>
        <translation>✅ All chapters written successfully!</translation>
    </message>
    <message>
        <source>✂ Terpotong: %1 bab (ditandai &quot;✂ terpotong&quot; di Preview; ⏩ Lanjutkan meneruskannya)
</source>
        <translation>✂ Cut off: %1 chapters (marked &quot;✂ cut off&quot; in Preview; ⏩ Continue carries them on)
</translation>
    </message>
    <message>
        <source>✅ Generation Complete!</source>
        <translation>✅ Generation Complete!</translation>
    </message>
    <message>
        <source>✅ Ebook berhasil dibuat!</source>
        <translation>✅ Ebook created successfully!</translation>
    </message>
    <message>
        <source>Sukses!</source>
        <translation>Success!</translation>
    </message>
    <message>
        <source>Nama penulis di halaman judul, sampul dan metadata buku.</source>
        <translation>The author&apos;s name on the title page, the cover and in the book&apos;s metadata.</translation>
    </message>
    <message>
        <source>Penulis:</source>
        <translation>Author:</translation>
    </message>
    <message>
        <source>Subjudul di bawah judul, di halaman judul dan metadata buku.</source>
        <translation>The subtitle under the title, on the title page and in the book&apos;s metadata.</translation>
    </message>
    <message>
        <source>Subjudul:</source>
        <translation>Subtitle:</translation>
    </message>
    <message>
        <source>⚠ Belum ditulis, tidak dimasukkan: %1</source>
        <translation>⚠ Not written yet, left out: %1</translation>
    </message>
    <message>
        <source>🎉 Ebook berhasil dibuat!

📁 File: %1
📂 Lokasi: %2
%3
Buka folder output?</source>
        <translation>🎉 Ebook created successfully!

📁 File: %1
📂 Location: %2
%3
Open the output folder?</translation>
    </message>
    <message>
        <source>➕ Tambah Bab</source>
        <translation>➕ Add Chapter</translation>
    </message>
    <message>
        <source>Tambahkan bab baru sesudah bab yang dipilih (atau di akhir).</source>
        <translation>Add a new chapter after the chosen one (or at the end).</translation>
    </message>
    <message>
        <source>✏️ Ubah Judul</source>
        <translation>✏️ Rename</translation>
    </message>
    <message>
        <source>Ubah judul bab yang dipilih (juga klik ganda atau F2).</source>
        <translation>Rename the chosen chapter (also double-click or F2).</translation>
    </message>
    <message>
        <source>🗑️ Hapus Bab</source>
        <translation>🗑️ Delete Chapter</translation>
    </message>
    <message>
        <source>Hapus bab yang dipilih.</source>
        <translation>Delete the chosen chapter.</translation>
    </message>
    <message>
        <source>⬆️</source>
        <translation>⬆️</translation>
    </message>
    <message>
        <source>Pindahkan bab yang dipilih ke atas.</source>
        <translation>Move the chosen chapter up.</translation>
    </message>
    <message>
        <source>⬇️</source>
        <translation>⬇️</translation>
    </message>
    <message>
        <source>Pindahkan bab yang dipilih ke bawah.</source>
        <translation>Move the chosen chapter down.</translation>
    </message>
    <message>
        <source>Tidak Ada Proyek</source>
        <translation>No Project</translation>
    </message>
    <message>
        <source>Tidak ada proyek aktif!</source>
        <translation>No active project!</translation>
    </message>
    <message>
        <source>Tidak Ada Bab</source>
        <translation>No Chapter</translation>
    </message>
    <message>
        <source>Pilih bab di daftar isi terlebih dahulu!</source>
        <translation>Choose a chapter in the table of contents first!</translation>
    </message>
    <message>
        <source>File Tidak Tersimpan</source>
        <translation>File Not Saved</translation>
    </message>
    <message>
        <source>Daftar isi berubah di memori, tetapi file kerja tidak bisa ditulis:
%1

Simpan proyek lewat File › Save Project agar perubahan tidak hilang.</source>
        <translation>The table of contents changed in memory, but the working file could not be written:
%1

Save the project with File › Save Project so that the changes are not lost.</translation>
    </message>
    <message>
        <source>Tambah Bab</source>
        <translation>Add Chapter</translation>
    </message>
    <message>
        <source>Judul bab baru:</source>
        <translation>Title of the new chapter:</translation>
    </message>
    <message>
        <source>Ubah Judul</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>Judul Bab %1:</source>
        <translation>Title of Chapter %1:</translation>
    </message>
    <message>
        <source>Hapus Bab</source>
        <translation>Delete Chapter</translation>
    </message>
    <message>
        <source>Hapus Bab %1: %2?

Bab ini sudah berisi teks; teks dan versi sebelumnya ikut terhapus.

Lanjutkan?</source>
        <translation>Delete Chapter %1: %2?

This chapter already has text; the text and its earlier versions are deleted with it.

Continue?</translation>
    </message>
    <message>
        <source>🎉 Semua bab berhasil ditulis!

📊 Total: %1 bab
📝 Total: %2 kata
%3%4✅ Preview tersedia di tab &apos;Preview&apos;
✅ Proyek otomatis tersimpan
✅ Siap untuk compile ke PDF/DOCX

Lanjut ke STEP 5: Compile Ebook!</source>
        <translation>🎉 All chapters written successfully!

📊 Total: %1 chapters
📝 Total: %2 words
%3%4✅ Preview available on the &apos;Preview&apos; tab
✅ Project saved automatically
✅ Ready to compile to PDF/DOCX

Go on to STEP 5: Compile Ebook!</translation>
    </message>
</context>
<context>
    <name>model_list</name>
    <message>
        <source>Layanan ini tidak punya daftar model; nama model bisa diketik di tab Settings.</source>
        <translation>This service has no model list; the model name can be typed on the Settings tab.</translation>
    </message>
</context>
<context>
    <name>service_notice</name>
    <message>
        <source>API key ditolak oleh layanan (401). Periksa API key di tab Settings.</source>
        <translation>The service refused the API key (401). Check the API key on the Settings tab.</translation>
    </message>
    <message>
        <source>Saldo atau kuota akun API habis. Isi saldo atau periksa batas pemakaian akun.</source>
        <translation>The API account&apos;s balance or quota is used up. Top up the balance or check the account&apos;s usage limits.</translation>
    </message>
    <message>
        <source>Layanan membatasi jumlah permintaan (rate limit). Tunggu sebentar, lalu coba lagi.</source>
        <translation>The service limits the number of requests (rate limit). Wait a moment, then try again.</translation>
    </message>
    <message>
        <source>Waktu tunggu habis: layanan tidak menjawab tepat waktu.</source>
        <translation>Timed out: the service did not answer in time.</translation>
    </message>
    <message>
        <source>Tidak ada koneksi ke layanan. Periksa koneksi internet dan alamat layanan.</source>
        <translation>No connection to the service. Check the internet connection and the service&apos;s address.</translation>
    </message>
    <message>
        <source>Layanan menghentikan jawabannya dengan galat sebelum selesai.</source>
        <translation>The service stopped its answer with an error before it was finished.</translation>
    </message>
    <message>
        <source>Jawaban layanan tidak bisa dibaca: %1</source>
        <translation>The service&apos;s answer could not be read: %1</translation>
    </message>
    <message>
        <source>Pesan layanan: %1</source>
        <translation>The service&apos;s message: %1</translation>
    </message>
    <message>
        <source>Model &apos;%1&apos; sudah dihentikan layanan sejak %2. Pilih model lain di tab Settings.</source>
        <translation>The service shut model &apos;%1&apos; down on %2. Choose another model on the Settings tab.</translation>
    </message>
    <message>
        <source>Model &apos;%1&apos; akan dihentikan layanan pada %2. Pilih model lain di tab Settings sebelum tanggal itu.</source>
        <translation>The service will shut model &apos;%1&apos; down on %2. Choose another model on the Settings tab before that date.</translation>
    </message>
    <message>
        <source>Model hanya menulis penalaran (reasoning) dan tidak menulis teks apa pun. Naikkan &quot;Cadangan token penalaran&quot; di tab Settings, lalu coba lagi.</source>
        <translation>The model wrote only reasoning and no text at all. Raise &quot;Reasoning token allowance&quot; on the Settings tab, then try again.</translation>
    </message>
    <message>
        <source>Layanan menolak menulis teks ini (filter konten).</source>
        <translation>The service refused to write this text (content filter).</translation>
    </message>
    <message>
        <source>Model tidak tersedia di layanan ini. Pilih model lain di tab Settings.</source>
        <translation>The model is not available on this service. Choose another model on the Settings tab.</translation>
    </message>
    <message>
        <source>Layanan menjawab dengan galat HTTP %1.</source>
        <translation>The service answered with HTTP error %1.</translation>
    </message>
</context>
</TS>
