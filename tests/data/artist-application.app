 --Д-Д---щД--Д--ДщД-ДД--Д-щД--Д--щ---Д-Д--ДщД----Д-Д--щ-Д-Д---Дщ--Д---ДщД--ДД

                                ansi is alive
                          ascii, rip and vga, too! 

                                           ЯЬ  ЬЯ
   ЫЫЫ    ЬЫЫ  ЬЫЫЫЫЫЫЫЫЫЫЬ  ЫЫЫ         ЫЫЫ    ЫЫЫ  ЬЫЫЫЫЫЫЫЫЬ  ЫЫЫЫЫЫЫЫЫЬ
   ЫЫЫ  ЬЫЫЯ   ЫЫЫ      ЫЫЫ  ЫЫЫ         ЫЫЫ    ЫЫЫ  ЫЫЫ    ЫЫЫ  ЫЫЫ    ЫЫЫ
   ЫЫЫЬЫЫЯ     ЫЫЫ      ЫЫЫ  ЫЫЫ         ЫЫЫ    ЫЫЫ  ЫЫЫЬЬЬЬЫЫЫ  ЫЫЫЬЬЬЬЫЫЯ
   ЫЫЫЯЫЫЬ     ЫЫЫ      ЫЫЫ  ЫЫЫ         ЯЫЫЬ  ЬЫЫЯ  ЫЫЫЯЯЯЯЫЫЫ  ЫЫЫЯЯЯЯЫЫЬ
   ЫЫЫ  ЯЫЫЬ   ЫЫЫ      ЫЫЫ  ЫЫЫ          ЯЫЫЬЬЫЫЯ   ЫЫЫ    ЫЫЫ  ЫЫЫ    ЫЫЫ
   ЫЫЫ    ЯЫЫ  ЯЫЫЫЫЫЫЫЫЫЫЯ  ЫЫЫЫЫЫЫЫЫЯ     ЯЫЫЯ     ЫЫЫ    ЫЫЫ  ЫЫЫ    ЫЫЫ
           Ь ЬЬ ЬЬЬ ЬЬЬЬ ЬЬЬЬЬ ЬЬЬЬЬЬ ЬЬЬЬЬЬЬ ЬЬЬЬЬЬЬЬ ЬЬЬЬЬЬЬЬЬ ЬЬЬЬЬЬЬЬЬЬ

                        ..%  kolvar productions  %..

                          ъщ© application form Єщъ

 Ъ-Д-Д---щД--Д--ДщД-ДД--Д-щД--Д--щ---Д-Д--ДщД----Д-Д--щ-Д-Д---Дщ--Д---ДщД--Дї
 | General Info                                                             |
 А-Д-Дщ-Д----Д-Д-щ-Д-Д-Д-щ--Д-Д---Д-щ--Д-Д--щД-Д--Д--Д--щД--Дщ--Д---Д-ДДщ--ДЩ

      Your handle: Pixel Ґinja
  2-letter abbrev: KV
        Real name: Ana‹s B‚zier
              Age: 19
        Sex (M/F): F
   Street address: 
      City, State: 
          Country: Suisse
       Data phone: 
      Voice phone: 
         Homepage: 
        E-Mail(s): anais@bezier.example
                   

 Ъ-Д-Д---щД--Д--ДщД-ДД--Д-щД--Д--щ---Д-Д--ДщД----Д-Д--щ-Д-Д---Дщ--Д---ДщД--Дї
 | Scene Information                                                        |
 А-Д-Дщ-Д----Д-Д-щ-Д-Д-Д-щ--Д-Д---Д-щ--Д-Д--щД-Д--Д--Д--щД--Дщ--Д---Д-ДДщ--ДЩ

     Years BBSing: 4
  Are you a sysop: N
   ГДД Board name: 
   А Board number: 
  Previous groups: ГД iCE Дґ and ACiD
                   
    Active groups: 
                   
  Boards that you: 
     access (with  
       the phone)  
                   
                   

 Ъ-Д-Д---щД--Д--ДщД-ДД--Д-щД--Д--щ---Д-Д--ДщД----Д-Д--щ-Д-Д---Дщ--Д---ДщД--Дї
 | Ansi Art Information                                                     |
 А-Д-Дщ-Д----Д-Д-щ-Д-Д-Д-щ--Д-Д---Д-щ--Д-Д--щД-Д--Д--Д--щД--Дщ--Д---Д-ДДщ--ДЩ

           Years you've been making ansi: 3
  Lenght (in lines) of your longest ansi: 250
  How many screens can you do in a month: 
              Your preferred ansi editor: PabloDraw °±ІЫ and TheDraw ЫІ±° bot
 
  From 0-10, how do you  Ъ         Logos: 10
  classify yourself in:ДДґ        Copies: 8
                         А Original Pics: 9
 
              Your favorite ansi artists: 
                                          
  Comments: Ansi is my first love: °±ІЫ logos, fonts and big pictures ЫІ±° ok
            

 Ъ-Д-Д---щД--Д--ДщД-ДД--Д-щД--Д--щ---Д-Д--ДщД----Д-Д--щ-Д-Д---Дщ--Д---ДщД--Дї
 | Ascii Art Information                                                    |
 А-Д-Дщ-Д----Д-Д-щ-Д-Д-Д-щ--Д-Д---Д-щ--Д-Д--щД-Д--Д--Д--щД--Дщ--Д---Д-ДДщ--ДЩ

          Years you've been making ascii: 
  How many screens can you do in a month: 
             Your preferred ascii editor: 
 
  From 0-10, how do you clasify yourself: 7
 
             Your favorite ascii artists: 
                                          
 
  Comments: 
            
            
            ascii р art

 Ъ-Д-Д---щД--Д--ДщД-ДД--Д-щД--Д--щ---Д-Д--ДщД----Д-Д--щ-Д-Д---Дщ--Д---ДщД--Дї
 | Rip Art Information                                                      |
 А-Д-Дщ-Д----Д-Д-щ-Д-Д-Д-щ--Д-Д---Д-щ--Д-Д--щД-Д--Д--Д--щД--Дщ--Д---Д-ДДщ--ДЩ

            Years you've been making rip: 1
  How many screens can you do in a month: 
               Your preferred rip editor: 
 
  From 0-10, how do you clasify yourself: 
 
               Your favorite rip artists: 
                                          
 
  Comments: 
            
            
            

 Ъ-Д-Д---щД--Д--ДщД-ДД--Д-щД--Д--щ---Д-Д--ДщД----Д-Д--щ-Д-Д---Дщ--Д---ДщД--Дї
 | Vga Art Information                                                      |
 А-Д-Дщ-Д----Д-Д-щ-Д-Д-Д-щ--Д-Д---Д-щ--Д-Д--щД-Д--Д--Д--щД--Дщ--Д---Д-ДДщ--ДЩ

            Years you've been making vga: 
  How many screens can you do in a month: 
               Your preferred vga editor: 
 
  From 0-10, how do you clasify yourself: 
                  Type of vga art you do: freehand, 320x200
      (freehand, rendered, scanned, etc)  
               Your favorite vga artists: 
                                          
 
  Comments: My VGA art is pixelled by hand, dot by dot, with « the colours...
            
            

 Ъ-Д-Д---щД--Д--ДщД-ДД--Д-щД--Д--щ---Д-Д--ДщД----Д-Д--щ-Д-Д---Дщ--Д---ДщД--Дї
 | Final Comments                                                           |
 А-Д-Дщ-Д----Д-Д-щ-Д-Д-Д-щ--Д-Д---Д-щ--Д-Д--щД-Д--Д--Д--щД--Дщ--Д---Д-ДДщ--ДЩ

  Now, explain why do you want to join KOlVAR.
  Also tell some references and make any comments here.
  I want to join KOLVAR because it is the best group in the scene, ­ya est !!
  
  
  
  
  
  
  
  
  
  ННННННННННННННННННННННННННННННННННННННННННННННННННННННННННННННННННННННННННН

 Ъ-Д-Д---щД--Д--ДщД-ДД--Д-щД--Д--щ---Д-Д--ДщД----Д-Д--щ-Д-Д---Дщ--Д---ДщД--Дї
 | Final Considerations!                                                    |
 А-Д-Дщ-Д----Д-Д-щ-Д-Д-Д-щ--Д-Д---Д-щ--Д-Д--щД-Д--Д--Д--щД--Дщ--Д---Д-ДДщ--ДЩ

  Now, you've got to:
  1. Create a .ZIP (or ARJ) file. This ZIP file should contain:
     1. This text file (kv-kvr.app)
     2. Samples of your artwork. You should provide solid samples in the
        skills you're applying for - something like 5 files for each class.
        Please note that the artwork must show your skills, NOT only in
        doing a certain style of art, but also in creating different stuff
        with the same quality. Please consider that your aproval depends of
        your ability to be creative, and not only of the works you've made.
        Although there's a limit of at least 5 files for samples, there's no
        limit of how much files can be sent in the pack. ;-) Send as much
        files as you wish, IF you think it is necessary.
        ю If you are applying your board, send your board welcome files,
          some menus, affiliation logos, etc.
  2. Send this ZIP file to KOLVAR PRODUCTIONS, attached (or uuencoded) in an
        e-mail message. This message should be sent to:

        apply@kolvar.example (preferred)

        If you have some problem, send message to:
        talbrisk@kolvar.example or to
        staff@kolvar.example

  NOTE that the act of sending this file to us does NOT make you a
  KOLVAR member! You still have to be accepted in the group!
  IF SO, you'll be notified.

  Thanks for filling in the form and by considering of joining KOLVAR!

  - Talbrisk

 
 Date: 01-01-2000                                              Time: 00:00:00
 --Д--Д-Д--Д--Д--Д--Д-Д--Д-Д----Д-Д--Д-Д-Д---Д---Д---Д-Д--Д-Д--Д--Д--Д-Д-Д--Д
